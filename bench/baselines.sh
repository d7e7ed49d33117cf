#!/usr/bin/env bash
# bench/baselines.sh [DIST_DIR | CORPUS_DIR]: what this machine's common tools
# recover of each deliverable, scored by groundtruth in every category each can give,
# starts and ranges in both scopes (the program's functions, and every
# function of the file):
#   readelf call-frame entries     -> starts, ranges
#   readelf's symbol table (-s)    -> starts, ranges (nothing on a stripped file)
#   objdump direct call targets    -> starts
#   objdump linear sweep (-d)      -> instructions
#   objdump_cfg.awk on objdump -d  -> blocks, cfg-edges (a naive reading, no jump tables)
#   objdump calls and jumps to <f> -> edges (where objdump names the functions)
#   llvm-objdump linear sweep      -> instructions (when installed)
#   gdb's info functions           -> starts (when installed)
#   eu-readelf's symbol table      -> starts, ranges (when installed)
#   lldb's symbol table            -> starts, ranges (when installed; on a
#     stripped file its symbols are made from the call frames and the entry)
# Each tool's lists go into a folder of their own, DELIVERABLE.CATEGORY, and
# one `groundtruth score DIST_DIR --lists DIR --csv` per scope scores them.
# Given a release's unpacked corpus (a folder per toolchain) the lists go in
# DIR/TOOLCHAIN/ and the one score run covers the corpus; the table then has
# a row per toolchain too. groundtruth is DIST_DIR's bin/groundtruth, else
# the checkout's dist/bin/groundtruth, or GROUNDTRUTH.
# Prints one table of F1 values, a row per tool's list, category and scope,
# "-" where the tool gives nothing; writes only a temporary folder. A
# measurement, not a test. The files' lists are made side by side, one file
# per processor; the score runs take a fraction of a second each, and all of
# them together are bounded by BASELINES_SECONDS (default 300): a score run
# that fails, hangs or writes without end stops the table with its line.
# bench/baselines.sh --versions prints, one "TOOL: LINE" a line, the first
# line of the --version of each tool whose lists it would make here.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
llvm_objdump=$(command -v llvm-objdump || ls /usr/bin/llvm-objdump-* 2>/dev/null | head -1 || true)
lldb=$(command -v lldb || true)
gdb=$(command -v gdb || true)
eu_readelf=$(command -v eu-readelf || true)
if [ "${1:-}" = --versions ]; then
  for program in readelf objdump "$llvm_objdump" "$gdb" "$eu_readelf" "$lldb"; do
    if [ -n "$program" ]; then echo "$(basename "$program"): $("$program" --version | head -n 1)"; fi
  done
  exit 0
fi
dist=${1:-$repo/dist}
tool=${GROUNDTRUTH:-$dist/bin/groundtruth}
[ -x "$tool" ] || tool=$repo/dist/bin/groundtruth
[ -x "$tool" ] || { echo "no $tool: run ./build.sh first" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/baselines.XXXXXX")
trap 'rm -rf "$work"' EXIT
budget=${BASELINES_SECONDS:-300}
deadline=$((SECONDS + budget))
mapfile -t names < <("$repo/variants/deliverables.sh")

# The folders to read: DIST_DIR itself, or each toolchain's of a corpus.
if [ -e "$dist/${names[0]}" ]; then
  toolchains=(.)
else
  mapfile -t toolchains < <(cd "$dist" && for d in */; do [ -e "$d${names[0]}" ] && echo "${d%/}"; done)
  [ ${#toolchains[@]} -gt 0 ] || { echo "$dist holds no deliverable and no toolchain's folder of them" >&2; exit 1; }
fi

# keep LIST_DIR NAME CATEGORY: standard input as the list, when it holds a
# line; in the current toolchain's folder of LIST_DIR.
keep() {
  local dir=$1/$toolchain
  mkdir -p "$dir"
  cat >"$dir/$2.$3"
  [ -s "$dir/$2.$3" ] || rm -f "$dir/$2.$3"
}

# lists_of TOOLCHAIN NAME: every tool's lists of one file, its scratch files
# in a folder of its own.
lists_of() {
  local toolchain=$1 name=$2
  local file=$dist/$toolchain/$name scratch
  scratch=$(mktemp -d "$work/.file.XXXXXX")
  readelf --debug-dump=frames "$file" | sed -n 's/.* FDE .*pc=\([0-9a-f]*\)\.\..*/0x\1/p' | keep "$work/readelf-frames" "$name" starts
  readelf --debug-dump=frames "$file" | sed -n 's/.* FDE .*pc=\([0-9a-f]*\)\.\.\([0-9a-f]*\).*/0x\1 0x\2/p' |
    keep "$work/readelf-frames" "$name" ranges
  # readelf prints the value in hex without 0x and the size in decimal.
  # "  [ 6] .text PROGBITS 080490a0 0010a0 0890b0 00  AX  0   0 16": the flags are the 8th field.
  readelf -SW "$file" | awk '/^ *\[ *[0-9]+\]/ { sub(/^ *\[ */, ""); sub(/\]/, ""); if ($8 ~ /X/) print $1 }' >"$scratch/exec"
  readelf -sW "$file" | awk -v list="$scratch/exec" '
    BEGIN { while ((getline n < list) > 0) exec[n] = 1 }
    /^Symbol table / { symtab = ($0 ~ /\.symtab/) }
    symtab && ($4 == "FUNC" || $4 == "IFUNC") && ($7 in exec) { print $2, $3 }' |
    while read -r value size; do printf '0x%s 0x%x\n' "$value" $((16#$value + size)); done | sort -u >"$scratch/symbols"
  cut -d' ' -f1 "$scratch/symbols" | sort -u | keep "$work/readelf-symbols" "$name" starts
  awk '$1 != $2' "$scratch/symbols" | keep "$work/readelf-symbols" "$name" ranges
  objdump -d --no-show-raw-insn "$file" >"$scratch/objdump"
  # "call 401150 <main>", or on a stripped static file "call 0x425870"
  sed -n 's/^ *[0-9a-f]*:\tcall *\(0x\)\{0,1\}\([0-9a-f][0-9a-f]*\)\( <.*\)\{0,1\}$/0x\2/p' "$scratch/objdump" | sort -u |
    keep "$work/objdump-call-targets" "$name" starts
  # An instruction's line: "  401150:\tpush ..." (awk reads the 10^5 lines of
  # a static file several times faster than sed's pattern with a group).
  awk '/^ *[0-9a-f]+:\t/ { sub(/:.*/, ""); sub(/^ +/, ""); print "0x" $0 }' "$scratch/objdump" |
    keep "$work/objdump-linear-sweep" "$name" instructions
  awk -f "$repo/bench/objdump_cfg.awk" -v what=cfg-edges -v blocks_to="$scratch/blocks" "$scratch/objdump" |
    sort -u | keep "$work/objdump-cfg" "$name" cfg-edges
  keep "$work/objdump-cfg" "$name" blocks <"$scratch/blocks"
  awk '/^[0-9a-f]+ <.*>:$/ { from = "0x" $1 }
       /\t(call|jmp) +[0-9a-f]+ <[^+]*>$/ { print from, "0x" $(NF-1) }' "$scratch/objdump" | sort -u |
    keep "$work/objdump-named-edges" "$name" edges
  if [ -n "$llvm_objdump" ]; then
    "$llvm_objdump" -d --no-show-raw-insn "$file" | awk '/^ *[0-9a-f]+: *\t/ { sub(/:.*/, ""); sub(/^ +/, ""); print "0x" $0 }' |
      keep "$work/llvm-objdump-linear-sweep" "$name" instructions
  fi
  if [ -n "$gdb" ]; then
    "$gdb" -batch -nx -ex 'info functions' "$file" 2>/dev/null | awk '$1 ~ /^0x[0-9a-f]+$/ { print $1 }' | sort -u |
      keep "$work/gdb-functions" "$name" starts
  fi
  if [ -n "$eu_readelf" ]; then
    "$eu_readelf" -s "$file" | awk '$4 == "FUNC" && $7 != "UNDEF" { printf "0x%s %d\n", $2, $3 }' |
      while read -r value size; do printf '%s 0x%x\n' "$value" $((value + size)); done | sort -u >"$scratch/eu-symbols"
    cut -d' ' -f1 "$scratch/eu-symbols" | sort -u | keep "$work/eu-readelf-symbols" "$name" starts
    awk '$1 != $2' "$scratch/eu-symbols" | keep "$work/eu-readelf-symbols" "$name" ranges
  fi
  if [ -n "$lldb" ]; then
    # Rows "[ 11] 12 SX Code 0x...401150 0x...d0 ...": the type, then address
    # and size; the flag columns before them may be blank, so find the type.
    "$lldb" --batch -o 'image dump symtab' "$file" 2>/dev/null |
      awk '{ for (i = 1; i < NF - 1; i++) if ($i == "Code") { printf "0x%x 0x%x\n", $(i+1), $(i+1) + $(i+2); break } }' >"$scratch/lldb-ranges"
    cut -d' ' -f1 "$scratch/lldb-ranges" | keep "$work/lldb-symbols" "$name" starts
    keep "$work/lldb-symbols" "$name" ranges <"$scratch/lldb-ranges"
  fi
  rm -rf "$scratch"
}

running=0
for toolchain in "${toolchains[@]}"; do
  for name in "${names[@]}"; do
    if [ "$running" -ge "$(nproc)" ]; then wait -n; running=$((running - 1)); fi
    lists_of "$toolchain" "$name" &
    running=$((running + 1))
  done
done
# wait -n above and wait here: a job that failed fails the script.
while [ "$running" -gt 0 ]; do wait -n; running=$((running - 1)); done

# One CSV of every tool's rows: the program scope for every category, the
# file scope for starts and ranges; each row "tool,toolchain,deliverable,...",
# the toolchain "." for a lone folder.
corpus=$([ "${toolchains[0]}" = . ] && echo 0 || echo 1)
for dir in "$work"/*/; do
  source=$(basename "$dir")
  for scope in program file; do
    left=$((deadline - SECONDS))
    [ "$left" -gt 0 ] ||
      { echo "bench/baselines.sh: ran past its budget of $budget s (BASELINES_SECONDS) before scoring $source" >&2; exit 1; }
    # The table is a few KiB.
    if ! "$repo/scripts/bounded-run.sh" "$left" 16777216 "$work/batch.csv" --errors "$work/batch.errors" \
        "$tool" score "$dist" --lists "$dir" --csv --scope "$scope" </dev/null; then
      head -c 4096 "$work/batch.errors" >&2
      echo "bench/baselines.sh: groundtruth score of $source's lists, scope $scope, failed" >&2
      exit 1
    fi
    awk -F, -v source="$source" -v scope="$scope" -v corpus="$corpus" 'NR > 1 {
      if (!corpus) $0 = ".," $0
      split($0, f, ",")
      if (scope == "program" || f[3] == "starts" || f[3] == "ranges") print source "," $0 }' "$work/batch.csv"
  done
done >"$work/all.csv"

# The table, in awk: a minimal root (where scripts/release.sh runs this) has
# no other scripting language.
awk -F, -v corpus="$corpus" -v names="${names[*]}" '
  {
    key = $1 SUBSEP $4 SUBSEP $5 SUBSEP $2
    f1[key, $3] = $NF
    seen[key] = 1
    if (!($1 in source_seen)) { source_seen[$1] = 1; sources[++n_sources] = $1 }
    if (!($2 in toolchain_seen)) { toolchain_seen[$2] = 1; toolchains[++n_toolchains] = $2 }
  }
  END {
    # Toolchains in name order (an insertion sort: awk has no sort of its own).
    for (i = 2; i <= n_toolchains; i++)
      for (j = i; j > 1 && toolchains[j - 1] > toolchains[j]; j--) {
        t = toolchains[j]; toolchains[j] = toolchains[j - 1]; toolchains[j - 1] = t
      }
    n_names = split(names, name, " ")
    n_order = split("starts ranges instructions blocks cfg-edges jump-tables edges non-returning", order, " ")
    line = "| tool\x27s list | category | scope |" (corpus ? " toolchain |" : "")
    rule = "|---|---|---|" (corpus ? "---|" : "")
    for (i = 1; i <= n_names; i++) { line = line " `" name[i] "` |"; rule = rule "---:|" }
    print line
    print rule
    for (s = 1; s <= n_sources; s++)
      for (c = 1; c <= n_order; c++)
        for (p = 1; p <= 2; p++)
          for (t = 1; t <= n_toolchains; t++) {
            scope = p == 1 ? "program" : "file"
            key = sources[s] SUBSEP order[c] SUBSEP scope SUBSEP toolchains[t]
            if (!(key in seen)) continue
            line = "| " sources[s] " | " order[c] " | " scope " |" (corpus ? " " toolchains[t] " |" : "")
            for (i = 1; i <= n_names; i++) line = line " " (((key, name[i]) in f1) ? f1[key, name[i]] : "-") " |"
            print line
          }
  }' "$work/all.csv"
