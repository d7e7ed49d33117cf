#!/usr/bin/env bash
# check-manifest-matches.sh SOURCE_DIR GROUNDTRUTH DELIVERABLE_DIR
#
# scripts/manifest-matches.sh, by which a release holds each shipped manifest
# to what its tool writes, on a manifest GROUNDTRUTH writes of a built
# deliverable: of the tool's own family only the same bytes pass; of the
# other family the tool's manifest must lack the build's record, the shipped
# one must hold it, and all else must be the same bytes, so that a change
# anywhere but in that record fails.
set -euo pipefail
matches=$(cd "$1" && pwd)/scripts/manifest-matches.sh
tool=$2
dir=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/manifest-matches.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# A deliverable that keeps its symbols needs no twin.
"$tool" describe "$dir/sample-i386-dynamic" >"$work/full.json"
grep -q '"recorded_by_build"' "$work/full.json" || { echo "FAIL: the tool's manifest holds no recorded_by_build"; exit 1; }
# What a tool of the other family writes of the same file: no record. jq
# prints the members as the tool does.
jq --indent 2 'del(.recorded_by_build)' "$work/full.json" >"$work/unrecorded.json"
# A value the file shows changed, and one of the record alone.
sed '0,/"arch": "i386"/s//"arch": "x86-64"/' "$work/full.json" >"$work/other-arch.json"
jq --indent 2 '.recorded_by_build.link_options += ["-Wl,--other"]' "$work/full.json" >"$work/other-record.json"
cmp -s "$work/full.json" "$work/other-arch.json" && { echo "FAIL: the fixture changed nothing"; exit 1; }

# OWN_FAMILY WRITTEN SHIPPED STATUS: what the case is.
while read -r own written shipped want what; do
  status=0
  "$matches" "$work/$written" "$work/$shipped" "$own" >"$work/said" || status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $what: status $status, not $want ($(cat "$work/said"))"
    failed=1
  elif [ "$want" -ne 0 ] && [ "$(wc -l <"$work/said")" -ne 1 ]; then
    echo "FAIL: $what: not one line saying why: $(cat "$work/said")"
    failed=1
  fi
done <<'CASES'
yes full.json full.json 0 the same bytes, of the tool's family
yes full.json other-arch.json 1 a value of the file changed, of the tool's family
yes full.json other-record.json 1 the record changed, of the tool's family
yes unrecorded.json full.json 1 the tool's own family without the record
no unrecorded.json full.json 0 the other family's file, its build's record apart
no unrecorded.json other-record.json 0 the other family's file with another build's record
no unrecorded.json other-arch.json 1 a value of the other family's file changed
no full.json full.json 1 the tool wrote a record of the other family's file
no unrecorded.json unrecorded.json 1 the shipped manifest holds no record of its build
CASES
[ "$failed" -eq 0 ] || exit 1
echo "ok: manifest-matches.sh passes only what the tool writes, its build's record apart for the other family"
