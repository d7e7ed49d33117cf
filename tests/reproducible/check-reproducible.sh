#!/usr/bin/env bash
# check-reproducible.sh: clones the committed HEAD of this repository twice,
# into two unrelated temporary folders, builds each one after the other (so
# at different times, and under different time zones and umasks), and
# compares their dist/SHA256SUMS, which cover the deliverables, the twins and
# the manifests. Uncommitted changes in the working tree are not tested.
set -euo pipefail
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT

build_once() {  # build_once FOLDER TZ UMASK
  local dir=$1
  git clone --quiet --no-hardlinks "$repo" "$dir/src"
  git -C "$dir/src" checkout --quiet --detach "$head"
  (cd "$dir/src" && umask "$3" && TZ=$2 BUILD_DIR="$dir/build" DIST_DIR="$dir/dist" ./build.sh) \
    >"$dir/build.log" 2>&1 || { echo "build in $dir failed:" >&2; tail -40 "$dir/build.log" >&2; exit 1; }
}

echo "Building commit $head twice"
build_once "$work/first/checkout" UTC 0022
sleep 2  # a later second for anything that records the time
build_once "$work/second-one/elsewhere" Pacific/Kiritimati 0002

first=$work/first/checkout/dist/SHA256SUMS
second=$work/second-one/elsewhere/dist/SHA256SUMS
# Both lists must cover every deliverable, twin and manifest, or equal lists prove little.
for name in sample-i386-static sample-i386-dynamic sample-x86_64-dynamic sample-x86_64-reduced-static \
    sample-x86_64-dynamic.unstripped sample-x86_64-reduced-static.unstripped; do
  for file in "$name" "${name%.unstripped}.truth.json"; do
    if ! grep -q "  $file\$" "$first"; then
      echo "FAIL: $file is not listed in SHA256SUMS:" >&2
      cat "$first" >&2
      exit 1
    fi
  done
done
if ! diff -u "$first" "$second"; then
  echo "FAIL: the two builds differ" >&2
  exit 1
fi
echo "ok: both builds give identical files:"
cat "$first"
