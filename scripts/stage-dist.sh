#!/usr/bin/env bash
# stage-dist.sh BUILD_DIR DIST_DIR: checks every deliverable with
# `groundtruth check` (stripped ones against their twins), then copies the
# deliverables, the twins of the stripped ones and the tool into DIST_DIR,
# writes each deliverable's manifest as <name>.truth.json, and lists the
# SHA-256 of the deliverables, twins and manifests in SHA256SUMS.
# A deliverable that fails a check is not staged: nothing is copied.
set -euo pipefail
build=$1
dist=$2

table=$(dirname "$0")/../variants/deliverables.sh
mapfile -t deliverables < <("$table")
mapfile -t stripped < <("$table" symbols=stripped)
[ ${#deliverables[@]} -gt 0 ] || { echo "error: variants/deliverables.tsv lists no deliverable" >&2; exit 1; }
tool=$build/tools/groundtruth/groundtruth
# is_stripped NAME: the table says NAME is stripped, so it has a twin.
is_stripped() { [[ " ${stripped[*]} " == *" $1 "* ]]; }

failed=()
for name in "${deliverables[@]}"; do
  file=$build/deliverables/$name
  args=("$file" --deliverable "$name")
  if is_stripped "$name"; then args+=(--symbols "$file.unstripped"); fi
  if ! report=$("$tool" check "${args[@]}" 2>&1); then
    echo "error: $name fails groundtruth check:" >&2
    printf '%s\n' "$report" | grep -v '^ok ' >&2 || true
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "error: not staging into $dist: ${failed[*]} failed the checks above" >&2
  exit 1
fi
echo "groundtruth check: all properties hold on ${deliverables[*]}"

rm -rf "$dist"
mkdir -p "$dist/bin"
for name in "${deliverables[@]}"; do
  cp "$build/deliverables/$name" "$dist/$name"
  if is_stripped "$name"; then
    cp "$build/deliverables/$name.unstripped" "$dist/$name.unstripped"
  fi
done
cp "$tool" "$dist/bin/groundtruth"

staged=()
for name in "${deliverables[@]}"; do
  args=("$dist/$name")
  staged+=("$name")
  if is_stripped "$name"; then
    args+=(--symbols "$dist/$name.unstripped")
    staged+=("$name.unstripped")
  fi
  "$tool" describe "${args[@]}" >"$dist/$name.truth.json"
  staged+=("$name.truth.json")
done
# Bare names, so that `sha256sum -c SHA256SUMS` works inside the folder.
(cd "$dist" && sha256sum "${staged[@]}" >SHA256SUMS)
echo "Deliverables in $dist/:"
ls -l "$dist"
