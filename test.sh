#!/usr/bin/env bash
# Builds (incrementally) the deliverables and the tool (./build.sh), then the
# tests and their fixtures, and runs the whole test suite; then, under the
# address and undefined-behaviour sanitizers (preset sanitize, built in
# BUILD_DIR-sanitize), the program's functions with their unit tests, and
# groundtruth's reader and checks replaying the fuzz target's saved inputs and
# seeds. Fuzzing itself, with clang's libFuzzer, is fuzz/fuzz.sh.
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
sanitize_build=${build}-sanitize

# Everything the suite needs first, so that ./build.sh configures the tests too.
scripts/install-deps.sh deliverables tool tests
./build.sh

# The sanitized build runs beside the main tests' build and run, which alone
# leave processors idle at times (one large file compiling last, tests that
# wait on the programs they start). Its output goes to a log, shown if it fails.
scripts/configure.sh sanitize "$sanitize_build" -DGROUNDTRUTH_FUZZ_SEEDS="$(cd "$build" && pwd)/deliverables"
sanitize_log=$sanitize_build/build.log
# In a session of its own, so that stopping the script stops all of it.
setsid -w cmake --build "$sanitize_build" -j"$(nproc)" >"$sanitize_log" 2>&1 &
sanitize_pid=$!
trap 'kill -- -"$sanitize_pid" 2>/dev/null || true' EXIT

cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"

if ! wait "$sanitize_pid"; then
  cat "$sanitize_log"
  echo "error: the sanitized build failed (log: $sanitize_log)" >&2
  exit 1
fi
trap - EXIT
ctest --test-dir "$sanitize_build" --output-on-failure --no-tests=error -j"$(nproc)"
