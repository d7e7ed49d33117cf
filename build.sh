#!/usr/bin/env bash
# Installs what is missing, builds the deliverables, their twins and the tool
# (target product), checks them and places them in dist/ with their manifests.
# BUILD_DIR and DIST_DIR choose other folders (defaults: build, dist).
set -euo pipefail
cd "$(dirname "$0")"
build=${BUILD_DIR:-build}
dist=${DIST_DIR:-dist}

scripts/install-deps.sh deliverables tool
scripts/configure.sh default "$build"
cmake --build "$build" --target product -j"$(nproc)"
scripts/stage-dist.sh "$build" "$dist"
