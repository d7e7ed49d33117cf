#!/usr/bin/env bash
# bench/describe_and_batch.sh [DIST_DIR] [ROUNDS]: the wall time of
#   1. groundtruth describe of each static deliverable (its whole-file
#      functions among what it writes) against objdump -d of the same file;
#   2. one groundtruth score DIST_DIR --lists run over all four deliverables
#      in every category (lists made from their manifests) against objdump -d
#      of the four files;
# each the median of ROUNDS runs (5 unless given). A measurement, not a
# test: it writes only a temporary folder.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$repo/dist}
rounds=${2:-5}
tool=$dist/bin/groundtruth
[ -x "$tool" ] || { echo "no $tool: run ./build.sh first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/describe-and-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mapfile -t names < <("$repo/variants/deliverables.sh")
mapfile -t statics < <("$repo/variants/deliverables.sh" linking=static)

# median_seconds COMMAND...: the median wall time of ROUNDS runs.
median_seconds() {
  local i t0 t1
  for ((i = 0; i < rounds; i++)); do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== describe of a static deliverable against objdump -d of it (median of $rounds)"
for name in "${statics[@]}"; do
  mapfile -t args < <("$repo/scripts/file-args.sh" "$dist" "$name")
  d=$(median_seconds "$tool" describe "${args[@]}")
  o=$(median_seconds objdump -d "$dist/$name")
  echo "$name: describe $d s, objdump -d $o s, $(ratio "$d" "$o") of it"
done

echo
echo "== score DIST_DIR --lists over all four deliverables, every category, against objdump -d of the four"
mkdir -p "$work/lists"
for name in "${names[@]}"; do
  mapfile -t args < <("$repo/scripts/file-args.sh" "$dist" "$name")
  "$tool" describe "${args[@]}" >"$work/$name.json"
  python3 - "$work/$name.json" "$work/lists/$name" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
out = sys.argv[2]
h = hex
start = {f["name"]: f["start"] for f in m["functions"]}
lists = {
    "starts": [h(f["start"]) for f in m["functions"]],
    "ranges": ["%s %s" % (h(f["start"]), h(f["end"])) for f in m["functions"]],
    "instructions": [h(i["at"]) for i in m["instructions"]],
    "blocks": ["%s %s" % (h(b["start"]), h(b["end"])) for b in m["blocks"]],
    "cfg-edges": ["%s %s" % (h(b["start"]), h(e["to"])) for b in m["blocks"] for e in b["successors"] if e["to"] is not None],
    "jump-tables": [" ".join([h(t["dispatch"])] + [h(x) for x in t["targets"]]) for t in m["jump_tables"]],
    "edges": ["%s %s" % (h(start[t["from"]]), h(start[t["to"]])) for t in m["transfers"] if t["kind"] != "exit-call"],
    "non-returning": [h(n["start"]) for n in m["non_returning"]],
}
for category, lines in lists.items():
    with open("%s.%s" % (out, category), "w") as f:
        f.write("\n".join(lines) + "\n")
PY
done
b=$(median_seconds "$tool" score "$dist" --lists "$work/lists")
objdump_all() { for name in "${names[@]}"; do objdump -d "$dist/$name"; done; }
o=$(median_seconds objdump_all)
echo "score --lists (4 deliverables x 8 categories): $b s, objdump -d of the four: $o s, $(ratio "$b" "$o") of it"
