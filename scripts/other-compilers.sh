#!/usr/bin/env bash
# other-compilers.sh: prints "CC CXX FAMILY" of the compiler family other than
# the one CXX names (g++ when unset): "clang clang++ clang" for a GCC build,
# "gcc g++ GCC" for a clang one; each family's default compilers on PATH.
# Exits 1 with a message when those compilers are not installed.
set -euo pipefail
cxx=$(command -v "${CXX:-g++}") || { echo "other-compilers.sh: no C++ compiler ${CXX:-g++}" >&2; exit 1; }
if "$cxx" --version | head -n 1 | grep -q 'clang version'; then
  other=(gcc g++ GCC)
else
  other=(clang clang++ clang)
fi
command -v "${other[0]}" >/dev/null && command -v "${other[1]}" >/dev/null ||
  { echo "other-compilers.sh: ${other[0]} and ${other[1]} are not installed" >&2; exit 1; }
echo "${other[*]}"
