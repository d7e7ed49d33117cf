#!/usr/bin/env bash
# build-other-family.sh SOURCE_DIR OUT_DIR
#
# The build of the other compiler family (clang for a GCC build, GCC for a
# clang one) that the tests of that family's files share: ./build.sh of
# SOURCE_DIR with that family's default CC and CXX, as a user would run it,
# into OUT_DIR/build and OUT_DIR/dist, its log in OUT_DIR/build.log. The
# folder is kept between runs of the suite, so a later run builds only what
# changed. Skipped (77) when that family's compilers are not installed.
set -euo pipefail
src=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
other=$("$src/scripts/other-compilers.sh" 2>&1) || { echo "SKIPPED: $other"; exit 77; }
read -r cc cxx family <<<"$other"
start=$SECONDS
if ! CC=$cc CXX=$cxx BUILD_DIR=$out/build DIST_DIR=$out/dist "$src/build.sh" >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "FAIL: ./build.sh with $cc and $cxx failed (log: $out/build.log)"
  exit 1
fi
echo "ok: ./build.sh with $cc and $cxx ($family) built and staged $out/dist in $((SECONDS - start)) s"
