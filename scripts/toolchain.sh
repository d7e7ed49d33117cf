#!/usr/bin/env bash
# toolchain.sh [--versions]: prints the Debian packages and versions that
# shape the deliverables here, as one line
#   gcc-12 12.2.0-14+deb12u1, binutils 2.40-2, libc6-dev 2.36-9+deb12u15, libc6-dev-i386 2.36-9+deb12u15
# (the compiler's package is the one that owns the gcc on PATH), or with
# --versions the upstream versions: "GCC 12.2.0, binutils 2.40, glibc 2.36".
set -euo pipefail
if [ "${1:-}" = --versions ]; then
  gcc_version=$(gcc -dumpfullversion)
  binutils_version=$(ld --version | sed -n '1s/.* \([0-9][0-9.]*\)[^ ]*$/\1/p')
  glibc_version=$(getconf GNU_LIBC_VERSION | cut -d' ' -f2)
  echo "GCC $gcc_version, binutils $binutils_version, glibc $glibc_version"
  exit 0
fi
compiler=$(dpkg-query -S "$(readlink -f "$(command -v gcc)")" 2>/dev/null | cut -d: -f1) ||
  { echo "toolchain.sh: no Debian package owns $(command -v gcc)" >&2; exit 1; }
line=""
for package in "$compiler" binutils libc6-dev libc6-dev-i386; do
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) ||
    { echo "toolchain.sh: $package is not installed" >&2; exit 1; }
  line+="${line:+, }$package $version"
done
echo "$line"
