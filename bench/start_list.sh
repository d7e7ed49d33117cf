#!/usr/bin/env bash
# bench/start_list.sh [DIST_DIR] [LINES]: the wall time and peak memory of
# groundtruth score on a list of LINES lines (6 million unless given)
# against sort -u --parallel=1 of the same list (peak memory from GNU time,
# when /usr/bin/time is there). The list repeats the instruction starts of the x86-64 dynamic
# deliverable's manifest and fills the rest with addresses of the C
# library's code, as a linear sweep of a whole static file would give them.
# A measurement, not a test: it prints times and writes only a temporary folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$repo/dist}
lines=${2:-6000000}
name=$("$repo/variants/deliverables.sh" processor=x86_64 linking=dynamic)
mapfile -t file_args < <("$repo/scripts/file-args.sh" "$dist" "$name")
tool=$dist/bin/groundtruth
[ -x "$tool" ] && [ -f "$dist/$name" ] || { echo "no $tool or $dist/$name: run ./build.sh first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/start-list.XXXXXX")
trap 'rm -rf "$work"' EXIT
list=$work/list.txt

bounded_run=$repo/scripts/bounded-run.sh
"$bounded_run" 60 16777216 "$work/manifest.json" --errors "$work/errors" \
  "$tool" describe "${file_args[@]}" </dev/null ||
  { cat "$work/errors" >&2; exit 1; }
python3 - "$work/manifest.json" "$lines" >"$list" <<'PY'
import json, random, sys
m = json.load(open(sys.argv[1]))
lines = int(sys.argv[2])
starts = [i["at"] for i in m["instructions"]]
random.seed(1)
out = sys.stdout
for n in range(lines):
    a = starts[(n // 4) % len(starts)] if n % 4 == 0 else random.randrange(0x500000, 0x900000)
    out.write("0x%x\n" % a)
PY

now() { date +%s.%N; }
# peak COMMAND...: the command's peak resident memory in MiB, or "?".
peak() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null && awk '{ printf "%.0f MiB", $1 / 1024 }' "$work/peak"
  else
    "$@" >/dev/null
    echo "? MiB"
  fi
}
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
echo "list: $(wc -l <"$list") lines, $(du -h "$list" | cut -f1)"
for run in 1 2 3; do
  t0=$(now)
  "$bounded_run" 300 16777216 "$work/score.txt" --errors "$work/errors" \
    "$tool" score "${file_args[@]}" --instructions "$list" </dev/null ||
    { cat "$work/errors" >&2; exit 1; }
  t1=$(now)
  LC_ALL=C sort -u --parallel=1 "$list" >"$work/sorted.txt"
  t2=$(now)
  echo "run $run: groundtruth score --instructions $(elapsed "$t0" "$t1") s, sort -u --parallel=1 (LC_ALL=C) $(elapsed "$t1" "$t2") s"
done
echo "peak memory: groundtruth score $(peak "$tool" score "${file_args[@]}" --instructions "$list"), sort -u --parallel=1 (LC_ALL=C) $(LC_ALL=C peak sort -u --parallel=1 "$list")"
t0=$(now)
sort -u "$list" >"$work/sorted.txt"
t1=$(now)
echo "sort -u in the locale here ($(locale | sed -n 's/^LC_COLLATE=//p')): $(elapsed "$t0" "$t1") s"
grep -E '^(true positives|ignored|duplicate)' "$work/score.txt"
