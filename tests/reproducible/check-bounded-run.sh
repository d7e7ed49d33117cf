#!/usr/bin/env bash
# check-bounded-run.sh SOURCE_DIR DELIVERABLE_DIR
#
# scripts/bounded-run.sh, which the scripts run the deliverables and the tool
# under, stops each of its limits: a full deliverable on "0 0", whose chain
# never ends, at the output limit, and a program that only waits at the time
# limit, each within seconds with status 125 and a line naming the limit; a
# run within both limits keeps its output and its own status. And
# tests/support/bounded-test.sh, which CTest starts every test with, shows
# the test's output and then the line of the bound that stopped it, passes
# a test's own status on, and sets its address-space limit. The release
# tests' steps stop within their test's budget (release-steps.sh), and
# bench/baselines.sh, which a release runs, within its own when the scorer
# hangs.
set -euo pipefail
bounded_run=$(cd "$1" && pwd)/scripts/bounded-run.sh
bounded_test=$(cd "$1" && pwd)/tests/support/bounded-test.sh
dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/bounded-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# expect LABEL STATUS SAYS MAX_SECONDS SECONDS BYTES INPUT COMMAND...: the
# run's status, its line on standard error ("" for none), and its time.
expect() {
  local label=$1 want=$2 says=$3 max_seconds=$4 seconds=$5 bytes=$6 input=$7 status=0 started=$SECONDS
  shift 7
  printf '%s' "$input" | "$bounded_run" "$seconds" "$bytes" "$work/out" "$@" 2>"$work/said" || status=$?
  local took=$((SECONDS - started)) said
  said=$(head -c 1000 "$work/said")
  if [ "$status" -ne "$want" ] || [ "$said" != "$says" ] || [ "$took" -gt "$max_seconds" ]; then
    fail "$label: status $status (expected $want) after $took s, said: ${said:-nothing}"
  else
    echo "ok:   $label: status $status after $took s${says:+, $says}"
  fi
}

mapfile -t full < <("$1/variants/deliverables.sh" variant=full)
[ ${#full[@]} -gt 0 ] || { echo "FAIL: the table lists no full deliverable"; exit 1; }
for name in "${full[@]}"; do
  expect "$name on 0 0" 125 "bounded-run.sh: $dir/$name: wrote more than 65536 bytes; stopped" 5 \
    20 65536 $'0 0\n' "$dir/$name"
  size=$(stat -c %s "$work/out")
  [ "$size" -eq 65536 ] || fail "$name on 0 0: kept $size bytes, not the 65536 of the limit"
  expect "$name on 126 -39" 9 "" 5 20 65536 $'126 -39\n' "$dir/$name"
  [ "$(sed -n '10p' "$work/out")" = -490 ] || fail "$name on 126 -39: not the ten trace lines: $(head -c 200 "$work/out")"
done
expect "sleep 30" 125 "bounded-run.sh: sleep: ran past its time limit of 1 s; stopped" 8 1 65536 "" sleep 30
expect "exit 3 writing to both streams" 3 "" 5 20 65536 "" sh -c 'echo out; echo err >&2; exit 3'
[ "$(cat "$work/out")" = $'out\nerr' ] || fail "both streams: $(cat "$work/out")"
"$bounded_run" 20 65536 "$work/out" --errors "$work/err" sh -c 'echo out; echo err >&2' </dev/null
[ "$(cat "$work/out")/$(cat "$work/err")" = out/err ] || fail "--errors: out $(cat "$work/out"), err $(cat "$work/err")"
status=0
"$bounded_run" 20 1000 "$work/out" --errors "$work/err" sh -c 'echo out; exec yes >&2' </dev/null 2>/dev/null || status=$?
[ "$status" -eq 125 ] && [ "$(stat -c %s "$work/err")" -eq 1000 ] ||
  fail "--errors with endless standard error: status $status, $(stat -c %s "$work/err") bytes kept"

# launcher LABEL STATUS OUTPUT SAID SECONDS BYTES MEMORY_MIB COMMAND...: the
# test launcher's status, what it shows on standard output, and its last
# line on standard error.
launcher() {
  local label=$1 want=$2 output=$3 says=$4 status=0
  shift 4
  "$bounded_test" "$@" >"$work/shown" 2>"$work/said" </dev/null || status=$?
  local shown said
  shown=$(head -c 1000 "$work/shown")
  said=$(tail -n 1 "$work/said")
  if [ "$status" -ne "$want" ] || [ "$shown" != "$output" ] || [ "$said" != "$says" ]; then
    fail "$label: status $status (expected $want), showed: ${shown:0:200}, said: ${said:-nothing}"
  else
    echo "ok:   launcher, $label: status $status${says:+, $says}"
  fi
}
launcher "a test past its time" 125 "started" "bounded-run.sh: sh: ran past its time limit of 1 s; stopped" \
  1 65536 0 sh -c 'echo started; exec sleep 30'
launcher "a test writing without end" 125 "$(yes | head -c 1000)" "bounded-run.sh: yes: wrote more than 1000 bytes; stopped" \
  20 1000 0 yes
launcher "a skipped test" 77 $'out\nerr' "" 20 65536 0 sh -c 'echo out; echo err >&2; exit 77'
launcher "the memory bound" 0 "67108864" "" 20 65536 64 \
  sh -c 'sed -n "s/^Max address space *\([0-9a-z]*\) .*/\1/p" /proc/self/limits'

# The release tests' steps: within a budget of 1 s, a step that waits is
# stopped at what is left of it, and the next one is not started.
(
  export TEST_SECONDS=31
  source "$1/tests/reproducible/release-steps.sh"
  status=0
  bounded 60 "$work/out" sleep 5 2>"$work/said" || status=$?
  [ "$status" -eq 125 ] && grep -qx 'bounded-run.sh: sleep: ran past its time limit of 1 s; stopped' "$work/said" ||
    { echo "FAIL: a release step past the budget: status $status, said: $(head -c 300 "$work/said")"; exit 1; }
  said=$(bounded 60 "$work/out" true) && { echo "FAIL: a release step started with the budget spent"; exit 1; }
  [ "$said" = "FAIL: the test's budget of 1 s is spent before true" ] || { echo "FAIL: a spent budget says: $said"; exit 1; }
  echo "ok:   release steps: stopped at the budget of 1 s, and none started after it"
) || failed=1

# bench/baselines.sh with a scorer that hangs, and 4 s for the whole table:
# its score run is stopped at what is left of them, and it says which. Its
# files are a small dynamic deliverable under every name, so that making
# their lists takes a fraction of the 4 s even on a loaded machine.
mkdir -p "$work/bin" "$work/dist"
small=$("$1/variants/deliverables.sh" linking=dynamic | head -n 1)
for name in $("$1/variants/deliverables.sh"); do cp "$dir/$small" "$work/dist/$name"; done
printf '#!/bin/sh\n[ "$1" = score ] && exec sleep 60\nexit 2\n' >"$work/bin/groundtruth"
chmod +x "$work/bin/groundtruth"
status=0
started=$SECONDS
BASELINES_SECONDS=4 GROUNDTRUTH=$work/bin/groundtruth "$1/bench/baselines.sh" "$work/dist" >"$work/table" 2>"$work/said" ||
  status=$?
if [ "$status" -ne 0 ] && [ $((SECONDS - started)) -le 20 ] &&
   grep -q '^bounded-run.sh: .*/groundtruth: ran past its time limit of [1-4] s; stopped$' "$work/said" &&
   grep -q "^bench/baselines.sh: groundtruth score of .*'s lists, scope program, failed$" "$work/said"; then
  echo "ok:   bench/baselines.sh with a hanging scorer: stopped after $((SECONDS - started)) s, status $status"
else
  fail "bench/baselines.sh with a hanging scorer: status $status after $((SECONDS - started)) s, said: $(head -c 500 "$work/said")"
fi
exit "$failed"
