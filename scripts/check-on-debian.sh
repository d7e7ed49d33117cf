#!/usr/bin/env bash
# check-on-debian.sh RELEASE (bookworm, trixie, sid, ...): runs the README's
# two commands, ./build.sh then ./test.sh, on the committed HEAD in a fresh
# minimal root of that Debian release, as a new user would (as root in the
# root, nothing installed but the base system), then prints the toolchain,
# dist/SHA256SUMS and the verdict.
#
# The pristine root is made once with debootstrap and cached (see
# debian-root.sh); each run works in a fresh copy under WORK_DIR (default
# /var/tmp/sample-constructs-check), removed afterwards, and keeps its log
# beside it as WORK_DIR/RELEASE.XXXXXX.log. The packages a run downloads are
# kept in the roots cache for the next runs, each of which starts with its
# own copy of them: runs at once, of one release or several, share nothing
# they write.
# With GATHER_INTO=DIR it runs ./build.sh alone, with the root's GCC and
# again with its default clang, and, when both builds pass, leaves the
# root's deliverables of each, as scripts/gather-toolchain.sh gathers them,
# in DIR/TOOLCHAIN/ (scripts/release.sh does so).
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
archives=$roots/apt-archives-$release

status=0
pristine=$("$scripts/debian-root.sh" "$release") || status=$?
if [ "$status" -eq 77 ]; then
  echo "SKIPPED: check on Debian $release: its root cannot be made here (see above)" >&2
  exit 77
elif [ "$status" -ne 0 ]; then
  echo "FAIL: could not make the Debian $release root" >&2
  exit 1
fi

# share_debs FROM TO: the package files in FROM that TO lacks, linked into
# TO (copied where the two lie on different file systems). Each appears under
# its name at once, whole, so that a run reading TO never sees half of one.
share_debs() {
  local deb name
  for deb in "$1"/*.deb; do
    name=${deb##*/}
    [ -f "$deb" ] && [ ! -e "$2/$name" ] || continue
    ln "$deb" "$2/$name" 2>/dev/null ||
      { cp "$deb" "$2/.$name.$$" && mv -f "$2/.$name.$$" "$2/$name"; } || true
  done
}

mkdir -p "$work_dir" "$archives"
work=$(mktemp -d "$work_dir/$release.XXXXXX")
log=$work.log
trap 'rm -rf "$work"' EXIT
root=$work/root
echo "Copying the $release root to $root"
cp -a "$pristine" "$root"
share_debs "$archives" "$root/var/cache/apt/archives"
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
  if [ -n "$GATHER" ]; then
    if gathered=$(scripts/gather-toolchain.sh build dist /root/gathered); then
      report "gathered: $gathered"
    else
      verdict=FAILED
    fi
    # The release's clang folder: the root's default clang, which ./build.sh
    # installs (scripts/install-deps.sh).
    if CC=clang CXX=clang++ BUILD_DIR=build-clang DIST_DIR=dist-clang ./build.sh &&
        gathered=$(scripts/gather-toolchain.sh build-clang dist-clang /root/gathered); then
      report "gathered: $gathered"
    else
      report "build with clang: FAILED"
      verdict=FAILED
    fi
  else
    ./test.sh || verdict=FAILED
  fi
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
# it there).
inside() {
  set -e
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root$roots"
  mount --bind "$roots" "$root$roots"
  mount -o remount,bind,ro "$root$roots"
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb GATHER="$gather" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /root/check.sh
}
commands="./build.sh and ./test.sh"
[ -z "${GATHER_INTO:-}" ] || commands=./build.sh
echo "Running $commands of $head in Debian $release (log: $log)"
start=$(date +%s)
result=0
unshare --mount --propagation private bash -c "$(declare -f inside); root='$root' roots='$roots' release='$release' gather='${GATHER_INTO:+1}' inside" \
  >"$log" 2>&1 || result=$?
seconds=$(($(date +%s) - start))
share_debs "$root/var/cache/apt/archives" "$archives"
if [ -n "${GATHER_INTO:-}" ] && [ "$result" -eq 0 ]; then
  mkdir -p "$GATHER_INTO"
  cp -a "$root/root/gathered/." "$GATHER_INTO/"
fi

sed -n 's/^@@ //p' "$log" | sed "s/^/$release: /"
if [ "$result" -ne 0 ]; then
  echo "$release: failed tests and errors:"
  grep -E '^[[:space:]]*[0-9]+ - .*\((Failed|Timeout|Subprocess|Exception)|^error:|CMake Error|FAIL' "$log" | head -40 || true
  echo "VERDICT: Debian $release FAILED after $seconds s (full log: $log)"
  exit 1
fi
if [ -n "${GATHER_INTO:-}" ]; then
  echo "VERDICT: Debian $release passed: ./build.sh in $seconds s, gathered into $GATHER_INTO"
else
  echo "VERDICT: Debian $release passed: ./build.sh and ./test.sh in $seconds s"
fi
