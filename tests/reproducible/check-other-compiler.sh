#!/usr/bin/env bash
# check-other-compiler.sh SOURCE_DIR OTHER_DIR
#
# The deliverables as the other compiler family makes them: where CXX (the
# build's compiler, g++ when unset) is GCC, clang builds them, and GCC where
# it is clang, as a user would: ./build.sh with CC and CXX set, in folders
# of their own (OTHER_DIR, made by build-other-family.sh, which the release
# tests share), which checks every property of all four before it stages
# them. Then each staged file's compiler line must name that family, and each
# must run: the full variant on "126 -39" writes ten lines and ends with
# status 9, the reduced one on "50" writes 51 and ends with 0. Skipped (77)
# when the other family's compilers are not installed.
set -euo pipefail
src=$(cd "$1" && pwd)
other=$("$src/scripts/other-compilers.sh" 2>&1) || { echo "SKIPPED: $other"; exit 77; }
read -r -a other <<<"$other"
work=$(mktemp -d "${TMPDIR:-/tmp}/other-compiler.XXXXXX")
trap 'rm -rf "$work"' EXIT

dist=$2/dist
[ -x "$dist/bin/groundtruth" ] ||
  { echo "FAIL: $2 holds no build of ${other[0]} and ${other[1]} (the test other_family_build makes it)"; exit 1; }
# Files of an older build would pass for this source's.
[ "$(ninja -C "$2/build" -n product 2>&1 | tail -n 1)" = "ninja: no work to do." ] ||
  { echo "FAIL: the build in $2 is not up to date with $src (the test other_family_build makes it)"; exit 1; }
failed=0
for name in $("$src/variants/deliverables.sh"); do
  mapfile -t args < <("$src/scripts/file-args.sh" "$dist" "$name")
  if ! "$dist/bin/groundtruth" check "${args[@]}" >"$work/report"; then
    grep -v '^ok ' "$work/report"
    echo "FAIL: $name fails groundtruth check"
    failed=1
  elif ! grep -q "^ok   compiler: ${other[2]} " "$work/report"; then
    grep '^ok   compiler' "$work/report"
    echo "FAIL: $name is not ${other[2]}'s"
    failed=1
  fi
  if [ -n "$("$src/variants/deliverables.sh" name="$name" variant=reduced)" ]; then
    input=50 lines=1 expected=0
  else
    input="126 -39" lines=10 expected=9
  fi
  status=0
  out=$(timeout 10 "$dist/$name" <<<"$input") || status=$?
  if [ "$status" -ne "$expected" ] || [ "$(wc -l <<<"$out")" -ne "$lines" ]; then
    echo "FAIL: $name on \"$input\" wrote $(wc -l <<<"$out") lines and ended with $status, not $lines and $expected"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "ok: ${other[2]}'s four deliverables hold every property and run"
