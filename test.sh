#!/usr/bin/env bash
# Builds (incrementally) the deliverables and the tool (./build.sh), then the
# tests and their fixtures, and runs the whole test suite; beside them, under
# the address and undefined-behaviour sanitizers, the program's functions with
# their unit tests (preset sanitize, in BUILD_DIR-sanitize), and groundtruth's
# reader and checks replaying the fuzz target's saved inputs and seeds (preset
# replay, in BUILD_DIR-replay). Fuzzing itself is fuzz/fuzz.sh.
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
sanitized=("${build}-sanitize" "${build}-replay")

# Everything the suite needs first, so that ./build.sh configures the tests too.
scripts/install-deps.sh deliverables tool tests fuzz release
./build.sh

# The sanitized builds and their tests run beside the main tests' build and
# run, which alone leave processors idle at times (one large file compiling
# last, tests that wait on the programs they start). Their output goes to a
# log, shown if one fails, and their verdicts after the main tests'; in a
# session of their own, so that stopping the script stops them.
scripts/configure.sh sanitize "${sanitized[0]}"
scripts/configure.sh replay "${sanitized[1]}" -DGROUNDTRUTH_FUZZ_SEEDS="$(cd "$build" && pwd)/deliverables"
sanitized_log=${sanitized[0]}/sanitized-runs.log
setsid -w bash -c 'for dir; do
    cmake --build "$dir" -j"$(nproc)" && ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" || exit
  done' sanitized-runs "${sanitized[@]}" >"$sanitized_log" 2>&1 &
sanitized_pid=$!
trap 'kill -- -"$sanitized_pid" 2>/dev/null || true' EXIT

cmake --build "$build" -j"$(nproc)"
# One test more than processors: a few tests mostly wait (for the bounds they
# test, or for the programs they start), and would leave a processor idle.
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(($(nproc) + 1))"

if ! wait "$sanitized_pid"; then
  cat "$sanitized_log"
  echo "error: a sanitized build or its tests failed (log: $sanitized_log)" >&2
  exit 1
fi
trap - EXIT
grep -E '^(Test project |[0-9]+% tests passed)' "$sanitized_log"
