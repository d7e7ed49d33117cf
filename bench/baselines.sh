#!/usr/bin/env bash
# bench/baselines.sh [DIST_DIR]: what this machine's common tools recover of
# each deliverable, scored by groundtruth in every category each can give:
#   readelf call-frame entries   -> starts, ranges
#   objdump direct call targets  -> starts
#   objdump linear sweep (-d)    -> instructions
#   llvm-objdump linear sweep    -> instructions (when installed)
#   lldb's symbol table          -> starts, ranges (when installed; on a
#     stripped file its symbols are made from the call frames and the entry)
# Prints one table; writes only a temporary folder. A measurement, not a test.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$repo/dist}
tool=$dist/bin/groundtruth
[ -x "$tool" ] || { echo "no $tool: run ./build.sh first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/baselines.XXXXXX")
trap 'rm -rf "$work"' EXIT
llvm_objdump=$(command -v llvm-objdump || ls /usr/bin/llvm-objdump-* 2>/dev/null | head -1 || true)
lldb=$(command -v lldb || true)

printf '%-30s %-28s %-13s %6s %6s %6s %8s %8s %8s\n' deliverable source category tp fp fn precision recall f1
for name in sample-i386-static sample-i386-dynamic sample-x86_64-dynamic sample-x86_64-reduced-static; do
  file=$dist/$name
  twin=()
  [ -f "$file.unstripped" ] && twin=(--symbols "$file.unstripped")
  readelf --debug-dump=frames "$file" | sed -n 's/.* FDE .*pc=\([0-9a-f]*\)\.\..*/0x\1/p' >"$work/fde-starts"
  readelf --debug-dump=frames "$file" | sed -n 's/.* FDE .*pc=\([0-9a-f]*\)\.\.\([0-9a-f]*\).*/0x\1 0x\2/p' >"$work/fde-ranges"
  # "call 401150 <main>", or on a stripped static file "call 0x425870"
  objdump -d --no-show-raw-insn "$file" |
    sed -n 's/^ *[0-9a-f]*:\tcall *\(0x\)\{0,1\}\([0-9a-f][0-9a-f]*\)\( <.*\)\{0,1\}$/0x\2/p' | sort -u >"$work/call-targets"
  objdump -d --no-show-raw-insn "$file" | sed -n 's/^ *\([0-9a-f][0-9a-f]*\):\t.*/0x\1/p' >"$work/objdump-sweep"
  runs=("readelf-frames|--starts $work/fde-starts --ranges $work/fde-ranges"
        "objdump-call-targets|--starts $work/call-targets"
        "objdump-linear-sweep|--instructions $work/objdump-sweep")
  if [ -n "$llvm_objdump" ]; then
    "$llvm_objdump" -d --no-show-raw-insn "$file" | sed -n 's/^ *\([0-9a-f][0-9a-f]*\): *\t.*/0x\1/p' >"$work/llvm-sweep"
    runs+=("llvm-objdump-linear-sweep|--instructions $work/llvm-sweep")
  fi
  if [ -n "$lldb" ]; then
    # Rows "[ 11] 12 SX Code 0x...401150 0x...d0 ...": the type, then address
    # and size; the flag columns before them may be blank, so find the type.
    "$lldb" --batch -o 'image dump symtab' "$file" 2>/dev/null |
      awk '{ for (i = 1; i < NF - 1; i++) if ($i == "Code") { printf "0x%x 0x%x\n", $(i+1), $(i+1) + $(i+2); break } }' >"$work/lldb-ranges"
    cut -d' ' -f1 "$work/lldb-ranges" >"$work/lldb-starts"
    runs+=("lldb-symbols|--starts $work/lldb-starts --ranges $work/lldb-ranges")
  fi
  for run in "${runs[@]}"; do
    source=${run%%|*}
    # shellcheck disable=SC2086  # the list options are split on purpose
    "$repo/scripts/bounded-run.sh" 120 16777216 "$work/score.json" --errors "$work/errors" \
      "$tool" score "$file" "${twin[@]}" --json ${run#*|} </dev/null || {
      printf '%-30s %-28s score failed\n' "$name" "$source"; continue; }
    python3 - "$work/score.json" "$name" "$source" <<'PY'
import json, sys
s = json.load(open(sys.argv[1]))
for category, c in s.items():
    if category == "scored_range":
        continue
    print("%-30s %-28s %-13s %6d %6d %6d %8.4f %8.4f %8.4f" % (sys.argv[2], sys.argv[3], category,
          c["true_positives"], c["false_positives"], c["false_negatives"], c["precision"], c["recall"], c["f1"]))
PY
  done
done
