#!/usr/bin/env bash
# Builds (incrementally) and runs the whole test suite.
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}

./build.sh
ctest --test-dir "$build" --output-on-failure --no-tests=error -j"$(nproc)"
