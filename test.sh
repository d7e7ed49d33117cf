#!/usr/bin/env bash
# Builds (incrementally) the deliverables and the tool (./build.sh), then the
# tests and their fixtures, and runs the whole test suite, then the program's
# functions and their unit tests again under the sanitizers (preset sanitize,
# built in BUILD_DIR-sanitize), then replays the fuzzer's saved inputs and
# seeds through groundtruth's reader and checks (preset fuzz, BUILD_DIR-fuzz).
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
sanitize_build=${build}-sanitize
fuzz_build=${build}-fuzz

# Everything the suite needs first, so that ./build.sh configures the tests too.
scripts/install-deps.sh deliverables tool tests fuzz
./build.sh
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"

cmake --preset sanitize -B "$sanitize_build" >/dev/null
cmake --build "$sanitize_build" -j"$(nproc)"
ctest --test-dir "$sanitize_build" --output-on-failure --no-tests=error -j"$(nproc)"

cmake --preset fuzz -B "$fuzz_build" -DGROUNDTRUTH_FUZZ_SEEDS="$(cd "$build" && pwd)/deliverables" >/dev/null
cmake --build "$fuzz_build" -j"$(nproc)"
ctest --test-dir "$fuzz_build" --output-on-failure --no-tests=error -j"$(nproc)"
