#!/usr/bin/env bash
# stage-dist.sh BUILD_DIR DIST_DIR: copies the deliverables, and the twins of
# the stripped ones, from a build tree into DIST_DIR.
set -euo pipefail
build=$1
dist=$2

deliverables=(sample-i386-static sample-i386-dynamic sample-x86_64-dynamic sample-x86_64-reduced-static)

rm -rf "$dist"
mkdir -p "$dist"
for name in "${deliverables[@]}"; do
  cp "$build/deliverables/$name" "$dist/$name"
  if [ -e "$build/deliverables/$name.unstripped" ]; then
    cp "$build/deliverables/$name.unstripped" "$dist/$name.unstripped"
  fi
done
echo "Deliverables in $dist/:"
ls -l "$dist"
