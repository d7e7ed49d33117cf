#!/usr/bin/env bash
# check-old-glibc.sh SOURCE_DIR DELIVERABLE_DIR
#
# The dynamic deliverables need no symbol version above GLIBC_2.7, and they
# run, with input "126 -39", to the ten trace lines and status 9: here, and
# in a Debian 11 root (glibc 2.31, older than the 2.34 whose start-up code
# they are linked with). The root is made once with debootstrap and cached
# (scripts/debian-root.sh); without it (no archive, no debootstrap, not root)
# the test ends skipped (77) after the checks that need no root.
set -euo pipefail
src=$(cd "$1" && pwd)
dir=$(cd "$2" && pwd)
expected=$'127\n126\n127\n-39\n-7\n-195\n36\n-9\n-27\n-490'
newest_allowed=2.7

mapfile -t files < <("$src/variants/deliverables.sh" linking=dynamic)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: the table lists no dynamic deliverable"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/old-glibc.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# run_check LABEL COMMAND...: the program's trace lines and status, within 20
# seconds and 64 KiB of output (the ten lines are 40 bytes): a fault that
# starts the endless chain fails the check at once, and never fills the disk.
run_check() {
  local label=$1 out status=0
  shift
  printf '126 -39\n' | "$src/scripts/bounded-run.sh" 20 65536 "$scratch/output" "$@" || status=$?
  out=$(cat "$scratch/output")
  if [ "$out" = "$expected" ] && [ "$status" -eq 9 ]; then
    echo "ok:   $label: ten trace lines, status 9"
  else
    fail "$label: status $status, output:"
    head -20 "$scratch/output"
  fi
}

for name in "${files[@]}"; do
  versions=$(readelf -V --wide "$dir/$name" | sed -n 's/.*Name: GLIBC_\([0-9.]*\) .*/\1/p' | sort -uV)
  newest=$(tail -1 <<<"$versions")
  echo "$name needs GLIBC versions: $(echo $versions)"
  if [ -z "$newest" ] || [ "$(printf '%s\n' "$newest" "$newest_allowed" | sort -V | tail -1)" != "$newest_allowed" ]; then
    fail "$name needs GLIBC_$newest, newer than GLIBC_$newest_allowed"
  fi
  run_check "$name on this system" "$dir/$name"
done

root=$("$src/scripts/debian-root.sh" bullseye libc6-i386) || {
  status=$?
  [ "$failed" -eq 0 ] || exit 1
  [ "$status" -eq 77 ] && { echo "SKIPPED: no Debian 11 root, the deliverables were not run on glibc 2.31"; exit 77; }
  echo "FAIL: could not make the Debian 11 root"; exit 1
}
"$src/scripts/bounded-run.sh" 20 65536 "$scratch/banner" chroot "$root" /lib/x86_64-linux-gnu/libc.so.6 || true
echo "Debian 11 root: $root ($(head -1 "$scratch/banner"))"

# The deliverables run in a copy of the root (a second or so to make), so
# that the cached one stays pristine and no mount is needed.
cp -a "$root" "$scratch/root"
for name in "${files[@]}"; do
  cp "$dir/$name" "$scratch/root/tmp/$name"
  run_check "$name on glibc 2.31" chroot "$scratch/root" "/tmp/$name"
done
exit "$failed"
