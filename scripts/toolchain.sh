#!/usr/bin/env bash
# toolchain.sh [--versions]: prints the Debian packages and versions that
# shape the deliverables built with the C compiler CC (default gcc), as one
# line
#   gcc-12 12.2.0-14+deb12u1, binutils 2.40-2, libc6-dev 2.36-9+deb12u15, libc6-dev-i386 2.36-9+deb12u15
# (the compiler's package is the one that owns the compiler on PATH; clang
# links GCC's start-up objects and libgcc, so for clang the package of that
# libgcc follows it), or with --versions the upstream versions:
# "GCC 12.2.0, binutils 2.40, glibc 2.36" or "clang 14.0.6, ...".
set -euo pipefail
cc=$(command -v "${CC:-gcc}") || { echo "toolchain.sh: no compiler ${CC:-gcc}" >&2; exit 1; }
if "$cc" --version | head -n 1 | grep -q 'clang version'; then family=clang; else family=GCC; fi
if [ "${1:-}" = --versions ]; then
  if [ "$family" = clang ]; then
    compiler_version=$("$cc" -dumpversion)
  else
    compiler_version=$("$cc" -dumpfullversion)
  fi
  binutils_version=$(ld --version | sed -n '1s/.* \([0-9][0-9.]*\)[^ ]*$/\1/p')
  glibc_version=$(getconf GNU_LIBC_VERSION | cut -d' ' -f2)
  echo "$family $compiler_version, binutils $binutils_version, glibc $glibc_version"
  exit 0
fi
owner() { dpkg-query -S "$(readlink -f "$1")" 2>/dev/null | cut -d: -f1; }
compiler=$(owner "$cc") || { echo "toolchain.sh: no Debian package owns $cc" >&2; exit 1; }
packages=("$compiler")
if [ "$family" = clang ]; then
  libgcc=$(owner "$("$cc" -print-libgcc-file-name)") ||
    { echo "toolchain.sh: no Debian package owns the libgcc $cc links" >&2; exit 1; }
  packages+=("$libgcc")
fi
line=""
for package in "${packages[@]}" binutils libc6-dev libc6-dev-i386; do
  version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) ||
    { echo "toolchain.sh: $package is not installed" >&2; exit 1; }
  line+="${line:+, }$package $version"
done
echo "$line"
