#!/usr/bin/env bash
# Installs what is missing, builds everything, and places the deliverables in dist/.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
scripts/stage-dist.sh build dist
