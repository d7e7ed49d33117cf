#!/usr/bin/env bash
# Builds (incrementally) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")"

./build.sh
ctest --preset default -j"$(nproc)"
