#!/usr/bin/env bash
# configure.sh PRESET BUILD_DIR [CMAKE_ARGUMENT...]: configures BUILD_DIR with
# the CMake preset. The presets build with Ninja; a folder configured before
# with another generator is configured afresh (its cache is dropped), since
# CMake will not switch a folder's generator in place.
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
cmake --preset "$preset" -B "$dir" "${fresh[@]}" "$@" >/dev/null
