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
mapfile -t file_args < <(scripts/file-args.sh "$build/deliverables" "$name")

command -v dot >/dev/null || { echo "error: dot not found; run scripts/install-deps.sh" >&2; exit 1; }
[ -x "$build/tools/groundtruth/groundtruth" ] || { echo "error: no groundtruth in $build; run ./build.sh" >&2; exit 1; }
mkdir -p docs
work=$(mktemp -d "${TMPDIR:-/tmp}/render-graph.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Each graph is a few KiB, drawn in a second.
draw() {  # draw PNG DPI GRAPH_ARGUMENT...
  local png=$1 dpi=$2
  shift 2
  scripts/bounded-run.sh 60 1048576 "$work/graph.dot" --errors "$work/errors" \
    "$build/tools/groundtruth/groundtruth" graph "${file_args[@]}" "$@" </dev/null ||
    { cat "$work/errors" >&2; echo "error: groundtruth graph failed" >&2; exit 1; }
  timeout 120 dot -Tpng -Gdpi="$dpi" -o "$png" "$work/graph.dot"
}
draw docs/call-graph.png 110
draw docs/switch-blocks.png 90 --function SwitchStatement
echo "wrote docs/call-graph.png and docs/switch-blocks.png"
