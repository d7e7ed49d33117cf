#!/usr/bin/env bash
# check-readme-hashes.sh README DELIVERABLE_DIR
#
# The README records, for each toolchain the project is checked on, the
# Debian packages that shape the deliverables (a line "    toolchain: ...")
# followed by that build's dist/SHA256SUMS. The files built here must have
# the hashes recorded under this machine's toolchain (scripts/toolchain.sh);
# on a toolchain the README does not list the test is skipped (77).
# The manifests' hashes are left out: they follow the tool, which changes
# more often than the files it describes.
set -euo pipefail
readme=$1
dir=$2
here=$(dirname "$0")

mine=$("$here/../../scripts/toolchain.sh" 2>&1) ||
  { echo "SKIPPED: cannot tell this machine's toolchain: $mine"; exit 77; }
listed=$(sed -n 's/^    toolchain: //p' "$readme")
[ -n "$listed" ] || { echo "FAIL: README lists no toolchain"; exit 1; }
if ! grep -qxF -- "$mine" <<<"$listed"; then
  echo "SKIPPED: this toolchain is not one the README lists:"
  echo "  here:   $mine"
  sed 's/^/  listed: /' <<<"$listed"
  exit 77
fi

# The hash lines right after this toolchain's line, up to the first other line.
recorded=$(awk -v mine="    toolchain: $mine" '
  $0 == mine { inside = 1; next }
  inside && /^    [0-9a-f]+  [^ ]+$/ { sub(/^    /, ""); print; next }
  inside { exit }' "$readme" | grep -v '\.truth\.json$' || true)
[ -n "$recorded" ] || { echo "FAIL: README records no hashes under: $mine"; exit 1; }
mapfile -t files < <("$here/../../variants/deliverables.sh" --twins)
for file in "${files[@]}"; do
  grep -q "  $file\$" <<<"$recorded" || { echo "FAIL: README records no hash of $file for $mine"; exit 1; }
done
cd "$dir"
if ! sha256sum -c --quiet <<<"$recorded"; then
  echo "FAIL: the built files differ from the hashes the README records for: $mine"
  exit 1
fi
echo "$(wc -l <<<"$recorded") files match the README's hashes for: $mine"
