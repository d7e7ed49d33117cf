#!/usr/bin/env bash
# Fuzzes groundtruth's reader and checks for a bounded time:
#   fuzz/fuzz.sh FUZZ_BUILD_DIR SECONDS
# FUZZ_BUILD_DIR is a build of the preset fuzz. The corpus grows in
# FUZZ_BUILD_DIR/fuzz/corpus from the seeds there; a crashing input is saved
# in FUZZ_BUILD_DIR/fuzz/artifacts/ and the script fails.
set -euo pipefail
fuzz_build=${1:?usage: fuzz/fuzz.sh FUZZ_BUILD_DIR SECONDS}
seconds=${2:?usage: fuzz/fuzz.sh FUZZ_BUILD_DIR SECONDS}
here=$fuzz_build/fuzz
mkdir -p "$here/corpus" "$here/artifacts" "$here/seeds"
if ! "$here/read_and_check_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$here/artifacts/" "$here/corpus" "$here/seeds"; then
  echo "error: the fuzzer found an input that crashes groundtruth; it is in $here/artifacts/" >&2
  exit 1
fi
