#!/usr/bin/env bash
# bounded-test.sh SECONDS BYTES MEMORY_MIB COMMAND...: how CTest starts every
# test (tests/bounded_test.cmake). COMMAND runs under scripts/bounded-run.sh,
# stopped after SECONDS or once it has written BYTES, with a line on standard
# error that names the bound, and with an address-space limit of MEMORY_MIB
# (0: none; the sanitized builds have their runtime's own) on it and on every
# process it starts, so that a fault that allocates without end fails its
# test with std::bad_alloc (the test programs' main says which bound it met),
# not the machine. The limit is a soft one: a test that needs more for a
# program it runs raises it for that program. CTest's own TIMEOUT is set
# above SECONDS, so that this line, not a bare timeout, says what happened.
# COMMAND's output is shown when it ends, its first BYTES at most.
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: bounded-test.sh SECONDS BYTES MEMORY_MIB COMMAND..." >&2; exit 2; }
seconds=$1 bytes=$2 memory_mib=$3
shift 3
bounded_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/bounded-run.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/bounded-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT

status=0
(
  if [ "$memory_mib" -gt 0 ]; then ulimit -S -v $((memory_mib * 1024)) || exit 1; fi
  exec "$bounded_run" "$seconds" "$bytes" "$scratch/output" "$@"
) 2>"$scratch/said" || status=$?
cat "$scratch/output"
# bounded-run.sh's line, when a bound stopped COMMAND, comes last.
cat "$scratch/said" >&2
exit "$status"
