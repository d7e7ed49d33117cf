#!/usr/bin/env bash
# Fuzzes groundtruth's reader and checks for a bounded time:
#   fuzz/fuzz.sh BUILD_DIR SECONDS
# BUILD_DIR is a normal build (./build.sh's), whose deliverables are the
# seeds. The libFuzzer target is built with the preset fuzz in BUILD_DIR-fuzz
# and first replays the saved inputs and seeds; then the corpus grows in
# BUILD_DIR-fuzz/fuzz/corpus from the seeds, and a crashing input is saved in
# BUILD_DIR-fuzz/fuzz/artifacts/ and the script fails.
set -euo pipefail
build=${1:?usage: fuzz/fuzz.sh BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/fuzz.sh BUILD_DIR SECONDS}
[ -d "$build/deliverables" ] || { echo "error: $build/deliverables: no such folder (run ./build.sh first)" >&2; exit 1; }
build=$(cd "$build" && pwd)
fuzz_build=$build-fuzz
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz
scripts/configure.sh fuzz "$fuzz_build" -DGROUNDTRUTH_FUZZ_SEEDS="$build/deliverables"
cmake --build "$fuzz_build" -j"$(nproc)"
ctest --test-dir "$fuzz_build" --output-on-failure --no-tests=error -j"$(nproc)"

here=$fuzz_build/fuzz
mkdir -p "$here/corpus" "$here/artifacts" "$here/seeds"
if ! "$here/read_and_check_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$here/artifacts/" "$here/corpus" "$here/seeds"; then
  echo "error: the fuzzer found an input that crashes groundtruth; it is in $here/artifacts/" >&2
  exit 1
fi
