#!/usr/bin/env bash
# stage-dist.sh BUILD_DIR DIST_DIR: checks every deliverable with
# `groundtruth check` (stripped ones against their twins), then copies the
# deliverables, the twins of the stripped ones and the tool into DIST_DIR.
# A deliverable that fails a check is not staged: nothing is copied.
set -euo pipefail
build=$1
dist=$2

deliverables=(sample-i386-static sample-i386-dynamic sample-x86_64-dynamic sample-x86_64-reduced-static)
tool=$build/tools/groundtruth/groundtruth

failed=()
for name in "${deliverables[@]}"; do
  file=$build/deliverables/$name
  args=("$file")
  if [ -e "$file.unstripped" ]; then args+=(--symbols "$file.unstripped"); fi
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
  if [ -e "$build/deliverables/$name.unstripped" ]; then
    cp "$build/deliverables/$name.unstripped" "$dist/$name.unstripped"
  fi
done
cp "$tool" "$dist/bin/groundtruth"
echo "Deliverables in $dist/:"
ls -l "$dist"
