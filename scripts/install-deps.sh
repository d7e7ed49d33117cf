#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
# As root it installs them; otherwise it prints the command and fails.
set -euo pipefail

packages=(
  cmake make gcc g++ binutils pkg-config git
  gcc-multilib g++-multilib          # i386 compiler support and C library
  libgtest-dev libgmock-dev          # unit and end-to-end tests
  libelf-dev libdw-dev               # ELF and call-frame reading
  libcapstone-dev                    # x86 decoding
  nlohmann-json3-dev                 # JSON output
  libssl-dev                         # SHA-256 of the deliverables (libcrypto)
  graphviz                           # renders the call graph picture
  clang-14 libclang-rt-14-dev        # groundtruth's fuzz target (libFuzzer, sanitizers)
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing Debian packages; install them as root with:" >&2
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
if ! apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  echo "error: could not install: ${missing[*]}" >&2
  exit 1
fi
