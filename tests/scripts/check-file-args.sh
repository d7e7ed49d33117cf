#!/usr/bin/env bash
# check-file-args.sh REPO DELIVERABLE_DIR GROUNDTRUTH
#
# scripts/file-args.sh gives each deliverable of the table its twin by the
# table's symbols column, not by the files a folder holds: a stripped one
# gets --symbols DIR/NAME.unstripped even where the twin is missing, so that
# a verb given a stripped file without its twin fails instead of reading the
# file alone; a kept one gets its path alone even beside a stray twin.
# Paths with spaces come back whole, and a name the table lacks is refused.
# Prints FAIL lines; exits 1 on any.
set -euo pipefail
repo=$1
deliverables=$2
tool=$3
file_args=$repo/scripts/file-args.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/file-args.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The table's own columns, read here without scripts/ or variants/deliverables.sh.
mapfile -t rows < <(awk '!/^[ \t]*(#|$)/ { print $1, $4 }' "$repo/variants/deliverables.tsv")
[ ${#rows[@]} -gt 0 ] || fail "variants/deliverables.tsv has no row"
dir="$work/a folder"
mkdir -p "$dir"
seen_stripped=0 seen_kept=0
for row in "${rows[@]}"; do
  read -r name symbols <<<"$row"
  # An empty folder but for a twin beside each file: what lies there must not matter.
  touch "$dir/$name.unstripped"
  if [ "$symbols" = stripped ]; then
    expected=$(printf '%s\n' "$dir/$name" --symbols "$dir/$name.unstripped")
    seen_stripped=1
  else
    expected="$dir/$name"
    seen_kept=1
  fi
  actual=$("$file_args" "$dir" "$name") || fail "file-args.sh failed on $name"
  [ "$actual" = "$expected" ] || fail "file-args.sh for $name ($symbols) printed: $actual"
  rm "$dir/$name.unstripped"
done
[ "$seen_stripped" = 1 ] && [ "$seen_kept" = 1 ] || fail "the table lacks a stripped or a kept deliverable to test"

# A stripped deliverable whose twin is missing: the verb fails.
stripped=$(awk '!/^[ \t]*(#|$)/ && $4 == "stripped" { print $1; exit }' "$repo/variants/deliverables.tsv")
mkdir "$work/no-twin"
cp "$deliverables/$stripped" "$work/no-twin/"
mapfile -t args < <("$file_args" "$work/no-twin" "$stripped")
if "$tool" check "${args[@]}" >"$work/report" 2>&1; then
  fail "groundtruth check of $stripped without its twin succeeded with file-args.sh's arguments: ${args[*]}"
fi

status=0
out=$("$file_args" "$dir" no-such-deliverable 2>/dev/null) || status=$?
[ "$status" -eq 2 ] && [ -z "$out" ] || fail "file-args.sh on a name the table lacks: status $status, printed: $out"
status=0
"$file_args" "$dir" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "file-args.sh with one argument: status $status"

[ "$failed" -eq 0 ] && echo "ok: file-args.sh follows the table for ${#rows[@]} deliverables"
exit "$failed"
