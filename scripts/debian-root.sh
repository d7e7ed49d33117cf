#!/usr/bin/env bash
# debian-root.sh RELEASE [PACKAGE...]: prints the folder of a pristine minimal
# root of that Debian release, made with debootstrap (with the packages named)
# on first use and kept under ROOTS_CACHE (default /var/cache/sample-constructs-roots).
# The cached root is never used directly: callers copy it and work in the copy.
# Runs that want the same root at once make it once: the first makes it under
# a lock (ROOT.lock), the others wait for it (up to an hour) and then use it.
# Exits 77 with a message when the root cannot be made here: not root, no
# debootstrap and no way to install it, or the archive (DEBIAN_MIRROR, default
# http://deb.debian.org/debian) cannot be reached. Any other failure is 1.
set -euo pipefail
release=${1:?usage: debian-root.sh RELEASE [PACKAGE...]}
shift
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${ROOTS_CACHE:-/var/cache/sample-constructs-roots}
extra=$(IFS=,; echo "$*")
# One cached root per release and package set.
root=$cache/$release${extra:+-${extra//,/-}}

skip() { echo "SKIPPED: $*" >&2; exit 77; }

if [ -e "$root/.complete" ]; then echo "$root"; exit 0; fi
[ "$(id -u)" -eq 0 ] || skip "making a Debian root needs root"
if ! command -v debootstrap >/dev/null; then
  command -v apt-get >/dev/null || skip "debootstrap is not installed and there is no apt-get"
  echo "Installing debootstrap" >&2
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap; } >&2 ||
    skip "debootstrap is not installed and could not be installed"
fi
# debootstrap brings wget; it fetches the archive's index the same way.
wget -q -T 20 -t 2 -O /dev/null "$mirror/dists/$release/Release" ||
  skip "the Debian archive $mirror cannot be reached for $release"

mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || skip "the roots cache $cache cannot be written"
exec 9>"$root.lock"
if ! flock -n 9; then
  echo "Waiting for another run that makes the $release root in $root" >&2
  flock -w 3600 9 || { echo "error: the $release root is still being made after an hour ($root.lock)" >&2; exit 1; }
fi
# Made by the run this one waited for.
if [ -e "$root/.complete" ]; then echo "$root"; exit 0; fi
rm -rf "$root.partial"
echo "Making a $release root in $root (debootstrap)" >&2
if ! debootstrap --variant=minbase ${extra:+--include="$extra"} "$release" "$root.partial" "$mirror" \
    >"$root.log" 2>&1; then
  tail -20 "$root.log" >&2
  # A failed download is the archive, not this project.
  if grep -qiE 'Failed getting release file|Couldn.t download|Temporary failure' "$root.log"; then
    skip "the Debian archive $mirror failed during debootstrap of $release (log: $root.log)"
  fi
  echo "error: debootstrap of $release failed (log: $root.log)" >&2
  exit 1
fi
# An archive snapshot's index can be past its Valid-Until date.
echo 'Acquire::Check-Valid-Until "false";' >"$root.partial/etc/apt/apt.conf.d/80valid-until"
rm -rf "$root"
mv "$root.partial" "$root"
touch "$root/.complete"
echo "$root"
