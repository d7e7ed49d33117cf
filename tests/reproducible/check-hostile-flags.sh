#!/usr/bin/env bash
# check-hostile-flags.sh SOURCE_DIR DELIVERABLE_DIR
#
# Builds the deliverables of SOURCE_DIR once more as a distribution that
# hardens everything would: through gcc and g++ wrappers that put stack
# protection, fortification, control-flow protection, stack-clash probes,
# position independence and eager binding first on every command line, and
# with CFLAGS, CXXFLAGS and LDFLAGS (and the build type's flags) full of other
# settings. The deliverables and twins must come out byte for byte as in
# DELIVERABLE_DIR, the normal build's: the shape settings say everything.
set -euo pipefail
src=$(cd "$1" && pwd)
reference=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/hostile-flags.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
hardening='-fstack-protector-strong -D_FORTIFY_SOURCE=3 -fcf-protection -fstack-clash-protection
  -fPIE -pie -fno-plt -fno-omit-frame-pointer -ftrivial-auto-var-init=zero -D_GLIBCXX_ASSERTIONS
  -Wl,-z,now -Wl,-z,norelro -Wl,--no-as-needed -Wl,--build-id=md5 -Wl,--hash-style=both
  -Wl,-z,noseparate-code -Wl,-z,pack-relative-relocs'
for tool in gcc g++; do
  real=$(command -v "$tool")
  printf '#!/bin/sh\nexec %s %s "$@"\n' "$real" "$(echo $hardening)" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

hostile='-O0 -g3 -flto -fstack-protector-all -D_FORTIFY_SOURCE=2 -fasynchronous-unwind-tables -mtune=native -falign-functions=64'
echo "compiler wrappers add: $(echo $hardening)"
echo "CFLAGS and CXXFLAGS: $hostile"
if ! CC=$work/bin/gcc CXX=$work/bin/g++ CFLAGS="$hostile" CXXFLAGS="$hostile" \
    LDFLAGS='-pie -Wl,-z,now -Wl,--no-as-needed -Wl,--build-id=uuid -flto' \
    cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE='-O3 -DNDEBUG -funroll-loops' >"$work/log" 2>&1 ||
   ! cmake --build "$work/build" --target deliverables -j"$(nproc)" >>"$work/log" 2>&1; then
  tail -40 "$work/log"
  echo "FAIL: the build with hostile flags failed"
  exit 1
fi
# The wrappers must have been used, or the comparison proves nothing.
grep -q "CMAKE_CXX_COMPILER:.*=$work/bin/g++" "$work/build/CMakeCache.txt" ||
  { echo "FAIL: the build did not use the wrapper g++"; exit 1; }

mapfile -t files < <("$src/variants/deliverables.sh" --twins)
failed=0
for file in "${files[@]}"; do
  if cmp -s "$reference/$file" "$work/build/deliverables/$file"; then
    echo "same:    $file"
  else
    echo "DIFFERS: $file"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "FAIL: hostile compiler defaults or flags reach the deliverables"
  exit 1
fi
echo "ok: ${#files[@]} files identical to the normal build"
