#!/usr/bin/env bash
# check-tests-bounded.sh BUILD_DIR MEMORY_MIB
#
# Every test CTest knows in BUILD_DIR is started by tests/support/bounded-test.sh
# with a time bound, an output bound and MEMORY_MIB of address space, and
# with CTest's TIMEOUT above the time bound and TEST_SECONDS set to it: a
# test added without them would hang, write or allocate without end, or end
# as a bare timeout with no line of its own.
set -euo pipefail
build=$1
memory_mib=$2
listing=$(mktemp "${TMPDIR:-/tmp}/tests-bounded.XXXXXX")
trap 'rm -f "$listing"' EXIT
ctest --test-dir "$build" --show-only=json-v1 >"$listing"
count=$(jq '.tests | length' "$listing")
[ "$count" -gt 0 ] || { echo "FAIL: CTest lists no test in $build"; exit 1; }
# One line per test that breaks a rule, saying which.
jq -r --argjson memory "$memory_mib" '
  .tests[]
  | (.command // []) as $c
  | ([.properties[]? | {(.name): .value}] | add // {}) as $p
  | if ($c | length) < 5 or ($c[0] | endswith("/tests/support/bounded-test.sh") | not) then
      "\(.name): not started by bounded-test.sh: \($c | join(" "))"
    elif ($c[1] | test("^[1-9][0-9]*$") | not) or ($c[2] | test("^[1-9][0-9]*$") | not) then
      "\(.name): no time or output bound: \($c[1:3] | join(" "))"
    elif $c[3] != ($memory | tostring) then
      "\(.name): an address-space bound of \($c[3]) MiB, not \($memory)"
    elif ($p.TIMEOUT // 0) <= ($c[1] | tonumber) then
      "\(.name): CTest TIMEOUT \($p.TIMEOUT // "unset") is not above the bound of \($c[1]) s"
    elif (($p.ENVIRONMENT // []) | index(["TEST_SECONDS=\($c[1])"]) | not) then
      "\(.name): TEST_SECONDS is not its bound of \($c[1]) s"
    else empty end' "$listing" >"$listing.faults"
if [ -s "$listing.faults" ]; then
  sed 's/^/FAIL: /' "$listing.faults"
  rm -f "$listing.faults"
  exit 1
fi
rm -f "$listing.faults"
echo "ok: all $count tests run within their time, output and memory bounds"
