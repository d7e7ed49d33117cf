#!/usr/bin/env bash
# check-readme-hashes.sh README DELIVERABLE_DIR
#
# The README records the hashes of the deliverables and twins for one
# toolchain. On a machine with exactly that toolchain (the Debian package
# versions the README names), the built files must have those hashes; on any
# other machine the comparison means nothing and the test is skipped (77).
set -euo pipefail
readme=$1
dir=$2

# "    toolchain: gcc-12 12.2.0-14+deb12u1, binutils 2.40-2, libc6-dev 2.36-9+deb12u15"
line=$(grep -m1 '^    toolchain: ' "$readme") || { echo "README names no toolchain"; exit 1; }
IFS=',' read -ra entries <<<"${line#*toolchain: }"
[ ${#entries[@]} -gt 0 ] || { echo "cannot read the toolchain from: $line"; exit 1; }
for entry in "${entries[@]}"; do
  read -r package version <<<"$entry"
  have=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null || true)
  if [ "$have" != "$version" ]; then
    echo "skipped: $package is '${have:-not installed}' here, the README's hashes are for '$version'"
    exit 77
  fi
done

recorded=$(grep -E '^    [0-9a-f]{64}  sample-' "$readme" | grep -v '\.truth\.json$' | sed 's/^    //')
[ -n "$recorded" ] || { echo "README records no hashes"; exit 1; }
cd "$dir"
if ! sha256sum -c --quiet <<<"$recorded"; then
  echo "the built files differ from the hashes the README records for this toolchain"
  exit 1
fi
echo "$(wc -l <<<"$recorded") files match the README's hashes"
