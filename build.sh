#!/usr/bin/env bash
# Installs what is missing, builds everything, and places the deliverables in dist/.
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
dist=${DIST_DIR:-dist}

scripts/install-deps.sh deliverables tool
cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"
scripts/stage-dist.sh "$build" "$dist"
