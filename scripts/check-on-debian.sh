#!/usr/bin/env bash
# check-on-debian.sh RELEASE (bookworm, trixie, sid, ...): runs the README's
# two commands, ./build.sh then ./test.sh, on the committed HEAD in a fresh
# minimal root of that Debian release, as a new user would (as root in the
# root, nothing installed but the base system), then prints the toolchain,
# dist/SHA256SUMS and the verdict.
#
# The pristine root is made once with debootstrap and cached (see
# debian-root.sh); each run works in a fresh copy under WORK_DIR (default
# /var/tmp/sample-constructs-check), removed afterwards, and keeps its log as
# WORK_DIR/RELEASE.log. The downloaded packages are kept for the next run.
# Exit status: 0 when both commands succeed, 1 when either fails, 77 (skip)
# when the root cannot be made here (archive unreachable, no debootstrap, not
# root).
set -euo pipefail
release=${1:?usage: check-on-debian.sh RELEASE}
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
scripts=$repo/scripts
roots=${ROOTS_CACHE:-/var/cache/sample-constructs-roots}
work_dir=${WORK_DIR:-/var/tmp/sample-constructs-check}
log=$work_dir/$release.log

status=0
pristine=$("$scripts/debian-root.sh" "$release") || status=$?
if [ "$status" -eq 77 ]; then
  echo "SKIPPED: check on Debian $release: its root cannot be made here (see above)" >&2
  exit 77
elif [ "$status" -ne 0 ]; then
  echo "FAIL: could not make the Debian $release root" >&2
  exit 1
fi

mkdir -p "$work_dir" "$roots/apt-archives-$release/partial"
work=$(mktemp -d "$work_dir/$release.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
echo "Copying the $release root to $root"
cp -a "$pristine" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
git clone --quiet --no-hardlinks "$repo" "$root/root/src"
git -C "$root/root/src" checkout --quiet --detach "$head"

# Inside: the README's commands, then the toolchain for the report. Their
# output goes to the log; the lines marked "@@" are the report.
cat >"$root/root/check.sh" <<'EOF'
#!/bin/bash
set -uo pipefail
cd /root/src
report() { echo "@@ $*"; }
verdict=passed
if ./build.sh; then
  report "build: passed"
  ./test.sh || verdict=FAILED
else
  verdict=FAILED
  report "build: FAILED"
fi
report "toolchain: $(scripts/toolchain.sh 2>&1)"
report "versions: $(scripts/toolchain.sh --versions 2>&1)"
if [ -e dist/SHA256SUMS ]; then
  while read -r line; do report "sha256: $line"; done <dist/SHA256SUMS
fi
report "suite: $verdict"
[ "$verdict" = passed ]
EOF
chmod +x "$root/root/check.sh"

# A mount namespace of its own: every mount ends with the run. The cached
# roots are seen read-only inside (the tests that need a Debian 11 root find
# it there); the package downloads are shared with the next run.
inside() {
  set -e
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root$roots"
  mount --bind "$roots" "$root$roots"
  mount -o remount,bind,ro "$root$roots"
  mount --bind "$roots/apt-archives-$release" "$root/var/cache/apt/archives"
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /root/check.sh
}
echo "Running ./build.sh and ./test.sh of $head in Debian $release (log: $log)"
start=$(date +%s)
result=0
unshare --mount --propagation private bash -c "$(declare -f inside); root='$root' roots='$roots' release='$release' inside" \
  >"$log" 2>&1 || result=$?
seconds=$(($(date +%s) - start))

sed -n 's/^@@ //p' "$log" | sed "s/^/$release: /"
if [ "$result" -ne 0 ]; then
  echo "$release: failed tests and errors:"
  grep -E '^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|Subprocess|Exception)|^error:|CMake Error|FAIL' "$log" | head -40 || true
  echo "VERDICT: Debian $release FAILED after $seconds s (full log: $log)"
  exit 1
fi
echo "VERDICT: Debian $release passed: ./build.sh and ./test.sh in $seconds s"
