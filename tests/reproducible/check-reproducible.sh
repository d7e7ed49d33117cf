#!/usr/bin/env bash
# check-reproducible.sh DELIVERABLE_DIR GROUNDTRUTH
#
# Builds the deliverables and twins of the committed HEAD once more, from a
# clone in an unrelated folder, at another time, under another time zone and
# umask, and compares them byte for byte with DELIVERABLE_DIR, the normal
# build's. The manifests that GROUNDTRUTH writes for both copies must be
# equal too, so nothing in them depends on where the files lie.
# It tests HEAD: uncommitted changes that shape the deliverables make it fail
# (it says so). Outside a git checkout it is skipped (77).
set -euo pipefail
reference=$(cd "$1" && pwd)
tool=$2
bounded_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/bounded-run.sh
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null) ||
  { echo "SKIPPED: not in a git checkout, there is no committed HEAD to clone"; exit 77; }
head=$(git -C "$repo" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

src=$work/another/place/src
build=$work/another/place/build
git clone --quiet --no-hardlinks "$repo" "$src"
git -C "$src" checkout --quiet --detach "$head"
echo "Building the deliverables of $head again in $build"
if ! (umask 0002 && export TZ=Pacific/Kiritimati &&
      cmake --preset default -S "$src" -B "$build" -DBUILD_TESTING=OFF &&
      cmake --build "$build" --target deliverables -j"$(nproc)") >"$work/build.log" 2>&1; then
  tail -40 "$work/build.log"
  echo "FAIL: the second build failed"
  exit 1
fi

mapfile -t files < <("$src/variants/deliverables.sh" --twins)
mapfile -t deliverables < <("$src/variants/deliverables.sh")
[ ${#files[@]} -gt ${#deliverables[@]} ] || { echo "FAIL: the table lists no stripped deliverable"; exit 1; }
failed=0
for file in "${files[@]}"; do
  if cmp -s "$reference/$file" "$build/deliverables/$file"; then
    echo "same:    $file"
  else
    echo "DIFFERS: $file"
    failed=1
  fi
done
# describe_in DIR NAME OUT: the manifest of DIR/NAME (with its twin, if
# stripped) into OUT, within a minute and 16 MiB (a manifest is about 40 KiB).
describe_in() {
  local args
  mapfile -t args < <("$src/scripts/file-args.sh" "$1" "$2")
  "$bounded_run" 60 16777216 "$3" --errors "$3.errors" "$tool" describe "${args[@]}" </dev/null
}
for name in "${deliverables[@]}"; do
  if ! describe_in "$reference" "$name" "$work/reference.json" ||
     ! describe_in "$build/deliverables" "$name" "$work/rebuilt.json"; then
    head -q -n 5 "$work"/*.json.errors 2>/dev/null || true
    echo "FAILED:  $name manifest: groundtruth describe failed"
    failed=1
  elif diff -u "$work/reference.json" "$work/rebuilt.json" >"$work/diff"; then
    echo "same:    $name manifest"
  else
    head -20 "$work/diff"
    echo "DIFFERS: $name manifest"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  if [ -n "$(git -C "$repo" status --porcelain)" ]; then
    echo "note: $reference was built from a working tree with uncommitted changes; this build is of HEAD"
  fi
  echo "FAIL: the two builds differ"
  exit 1
fi
echo "ok: the second build gives the same ${#files[@]} files and ${#deliverables[@]} manifests"
