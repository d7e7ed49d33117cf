#!/usr/bin/env bash
# configure.sh PRESET BUILD_DIR [CMAKE_ARGUMENT...]: configures BUILD_DIR with
# the CMake preset. The presets build with Ninja; a folder configured before
# with another generator is configured afresh (its cache is dropped), since
# CMake will not switch a folder's generator in place. The preset default
# builds with the compilers CC and CXX name (gcc and g++ when unset); a folder
# configured before with others is configured afresh with these, so that
# `CC=clang CXX=clang++ ./build.sh` after a GCC build builds with clang, and
# the next plain ./build.sh with GCC again.
set -euo pipefail
preset=${1:?usage: configure.sh PRESET BUILD_DIR [CMAKE_ARGUMENT...]}
dir=${2:?usage: configure.sh PRESET BUILD_DIR [CMAKE_ARGUMENT...]}
shift 2
cd "$(dirname "$0")/.."
fresh=()
cache=$dir/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$cache"; then
  fresh=(--fresh)
fi
compilers=()
if [ "$preset" = default ]; then
  cc=$(command -v "${CC:-gcc}") || { echo "configure.sh: no C compiler ${CC:-gcc}" >&2; exit 1; }
  cxx=$(command -v "${CXX:-g++}") || { echo "configure.sh: no C++ compiler ${CXX:-g++}" >&2; exit 1; }
  compilers=(-DCMAKE_C_COMPILER:FILEPATH="$cc" -DCMAKE_CXX_COMPILER:FILEPATH="$cxx")
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$cache"; }
  if [ -f "$cache" ] && { [ "$(cached CMAKE_C_COMPILER)" != "$cc" ] || [ "$(cached CMAKE_CXX_COMPILER)" != "$cxx" ]; }; then
    fresh=(--fresh)
  fi
fi
cmake --preset "$preset" -B "$dir" "${fresh[@]}" "${compilers[@]}" "$@" >/dev/null
