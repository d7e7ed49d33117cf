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
[ ${#deliverables[@]} -gt 0 ] || { echo "error: variants/deliverables.tsv lists no deliverable" >&2; exit 1; }
tool=$build/tools/groundtruth/groundtruth
bounded_run=$(dirname "$0")/bounded-run.sh
file_args=$(dirname "$0")/file-args.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/stage-dist.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# files_of NAME: NAME's files, NAME and the twin the table gives it when stripped.
files_of() { "$table" --twins name="$1"; }

failed=()
for name in "${deliverables[@]}"; do
  mapfile -t args < <("$file_args" "$build/deliverables" "$name")
  args+=(--deliverable "$name")
  # A check takes a fraction of a second and writes a few KiB.
  if ! "$bounded_run" 120 1048576 "$scratch/report" "$tool" check "${args[@]}" </dev/null; then
    echo "error: $name fails groundtruth check:" >&2
    grep -v '^ok ' "$scratch/report" >&2 || true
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
  for file in $(files_of "$name"); do cp "$build/deliverables/$file" "$dist/$file"; done
done
cp "$tool" "$dist/bin/groundtruth"

staged=()
for name in "${deliverables[@]}"; do
  mapfile -t args < <("$file_args" "$dist" "$name")
  mapfile -t -O ${#staged[@]} staged < <(files_of "$name")
  # A manifest is about 40 KiB.
  if ! "$bounded_run" 120 16777216 "$dist/$name.truth.json" --errors "$scratch/errors" \
      "$tool" describe "${args[@]}" </dev/null; then
    echo "error: groundtruth describe failed on $name:" >&2
    head -5 "$scratch/errors" >&2
    exit 1
  fi
  staged+=("$name.truth.json")
done
# Bare names, so that `sha256sum -c SHA256SUMS` works inside the folder.
(cd "$dist" && sha256sum "${staged[@]}" >SHA256SUMS)
echo "Deliverables in $dist/:"
ls -l "$dist"
