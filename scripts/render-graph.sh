#!/usr/bin/env bash
# render-graph.sh [BUILD_DIR]: draws the call graph of the full variant, as
# `groundtruth graph` reads it from the built stripped x86-64 full deliverable
# and its twin, into docs/call-graph.png, and SwitchStatement's basic blocks
# into docs/switch-blocks.png (Graphviz dot). Run ./build.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-${BUILD_DIR:-build}}
name=$(variants/deliverables.sh processor=x86_64 variant=full symbols=stripped | head -1)
[ -n "$name" ] || { echo "error: the table has no stripped x86-64 full deliverable" >&2; exit 1; }
file=$build/deliverables/$name

command -v dot >/dev/null || { echo "error: dot not found; run scripts/install-deps.sh" >&2; exit 1; }
[ -x "$build/tools/groundtruth/groundtruth" ] || { echo "error: no groundtruth in $build; run ./build.sh" >&2; exit 1; }
mkdir -p docs
"$build/tools/groundtruth/groundtruth" graph "$file" --symbols "$file.unstripped" |
  dot -Tpng -Gdpi=110 -o docs/call-graph.png
"$build/tools/groundtruth/groundtruth" graph "$file" --symbols "$file.unstripped" --function SwitchStatement |
  dot -Tpng -Gdpi=90 -o docs/switch-blocks.png
echo "wrote docs/call-graph.png and docs/switch-blocks.png"
