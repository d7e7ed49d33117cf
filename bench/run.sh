#!/usr/bin/env bash
# bench/run.sh: builds the project from clean in a temporary folder and prints
#   1. the wall time of a clean ./build.sh and of the ./test.sh that follows,
#      on two processors (taskset -c 0,1, as on CI) and on all of them;
#   2. the endless chain's trace lines per second, peak memory and stack after
#      10^3 and 10^6 lines, for each full deliverable, against a plain loop of
#      printf("%d\n") built for the same processor;
#   3. groundtruth check and describe against objdump -d on the four deliverables.
# Nothing outside the temporary folder is written. KEEP=1 keeps it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bench.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
build=$work/build
dist=$work/dist
table=$repo/variants/deliverables.sh
mapfile -t deliverables < <("$table")
# Each deliverable as the tool's verbs take it, its twin's arguments on
# further lines (scripts/file-args.sh), found before any round is timed.
declare -A tool_files
for name in "${deliverables[@]}"; do tool_files[$name]=$("$repo/scripts/file-args.sh" "$dist" "$name"); done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# clean_build_and_test LABEL [taskset -c CPUS]: times a clean ./build.sh and
# the ./test.sh after it in fresh folders; the last run's folders stay as
# $build and $dist for the measurements below.
clean_build_and_test() {
  local label=$1 t0 t1 t2 suite=passed
  shift
  rm -rf "$build" "$build-sanitize" "$build-replay" "$build-fuzz" "$dist"
  t0=$(now)
  (cd "$repo" && BUILD_DIR=$build DIST_DIR=$dist "$@" ./build.sh) >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log"; echo "build failed" >&2; exit 1; }
  t1=$(now)
  (cd "$repo" && BUILD_DIR=$build DIST_DIR=$dist "$@" ./test.sh) >"$work/test.log" 2>&1 || suite=FAILED
  t2=$(now)
  echo "$label: ./build.sh (clean) $(elapsed "$t0" "$t1") s, ./test.sh $(elapsed "$t1" "$t2") s (suite $suite)"
  if [ "$suite" = FAILED ]; then
    sed -n '/The following tests FAILED/,$p' "$work/test.log" | head -20
    tail -5 "$work/test.log"
  fi
}

bench_build_and_test() {
  echo "== Clean build and test suite (BUILD_DIR=$build)"
  clean_build_and_test "2 processors (taskset -c 0,1)" taskset -c 0,1
  clean_build_and_test "all $(nproc) processors"
}

bench_endless_chain() {
  echo
  echo "== Endless chain, input \"0 0\": lines per second from line 10^3 to 10^6, and as a fraction"
  echo "   of the printf loop's (medians over 7 rounds that alternate program and loop)"
  local processor loop files
  cmake --build "$build" --target printf_loop printf_loop_i386 chain_rate >/dev/null
  for processor in i386 x86_64; do
    loop=$build/bench/printf_loop
    [ "$processor" = i386 ] && loop=$build/bench/printf_loop_i386
    mapfile -t files < <("$table" processor=$processor variant=full)
    [ ${#files[@]} -gt 0 ] || continue
    "$build/bench/chain_rate" "$loop" "${files[@]/#/$dist/}"
  done
}

# Seconds for COUNT rounds of a command over the four deliverables; a "tool"
# command also gets the twin of a stripped file. Fails if the command fails,
# or runs a minute (its output goes nowhere, so only its time is bounded).
time_rounds() {  # time_rounds COUNT kind command...
  local count=$1 kind=$2
  shift 2
  local t0 i name files
  t0=$(now)
  for ((i = 0; i < count; i++)); do
    for name in "${deliverables[@]}"; do
      if [ "$kind" = tool ]; then
        mapfile -t files <<<"${tool_files[$name]}"
      else
        files=("$dist/$name")
      fi
      timeout 60 "$@" "${files[@]}" </dev/null >/dev/null || return 1
    done
  done
  elapsed "$t0" "$(now)"
}

bench_groundtruth_vs_objdump() {
  echo
  echo "== groundtruth against objdump -d, the four deliverables, 5 rounds each"
  local tool=$dist/bin/groundtruth rounds=5
  if [ ! -x "$tool" ]; then
    echo "groundtruth: not yet built ($tool is missing)"
    return
  fi
  local objdump check describe=""
  objdump=$(time_rounds $rounds plain objdump -d)
  echo "objdump -d:         $objdump s"
  check=$(time_rounds $rounds tool "$tool" check) || check=""
  if [ -n "$check" ]; then
    echo "groundtruth check:  $check s ($(awk -v a="$check" -v b="$objdump" 'BEGIN { printf "%.2f", a / b }') of objdump -d)"
  else
    echo "groundtruth check:  failed on a deliverable"
  fi
  local kept
  kept=$("$table" symbols=kept | head -1)
  if timeout 60 "$tool" describe "$dist/$kept" </dev/null >/dev/null 2>&1; then
    describe=$(time_rounds $rounds tool "$tool" describe) || describe=""
  fi
  if [ -n "$describe" ]; then
    echo "groundtruth describe: $describe s ($(awk -v a="$describe" -v b="$objdump" 'BEGIN { printf "%.2f", a / b }') of objdump -d)"
    if [ -n "$check" ]; then
      echo "check + describe:   $(awk -v a="$check" -v d="$describe" -v b="$objdump" 'BEGIN { printf "%.2f s, %.2f of objdump -d", a + d, (a + d) / b }')"
    fi
  else
    echo "groundtruth describe: not yet built"
  fi
}

bench_build_and_test
bench_endless_chain
bench_groundtruth_vs_objdump
