#!/usr/bin/env bash
# check-release-roots.sh BUILD_DIR OTHER_DIR
#
# scripts/release.sh's branch for the Debian roots, with a stand-in for the
# root check (stand-in-root-check.sh, through RELEASE_ROOT_CHECK) that leaves
# what a root's build would: each row says what the roots did and what the
# release must then do. A root's toolchain of this machine's name is kept
# once only when its files are the same; a root's manifest must be what this
# machine's tool writes; a root that fails stops the release. (A root of
# this machine's very files, and roots that cannot be made: the second
# release of check-release.sh.) The releases take this machine's
# build from BUILD_DIR and the other family's from OTHER_DIR as
# check-release.sh's do (release-steps.sh); and
# release.sh refuses to take it from a folder that does not exist, a build of
# another checkout or one that is not up to date.
# Outside a git checkout it is skipped (77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
other_dir=$2
repo=$(git -C "$here" rev-parse --show-toplevel 2>/dev/null) ||
  { echo "SKIPPED: not in a git checkout, there is no committed HEAD to release"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/release-roots.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

source "$here/release-steps.sh"
release_from_build "$build" "$other_dir" "$work"
from=${release_args[0]#--from-build=}

# This machine's toolchain folder, as the release gathers it, for the
# stand-in to copy.
scripts=$(dirname "$release")
bounded 120 "$work/stage.log" "$scripts/stage-dist.sh" "$from" "$work/dist" ||
  { cat "$work/stage.log"; echo "FAIL: the build cannot be staged"; exit 1; }
mine=$("$scripts/gather-toolchain.sh" "$from" "$work/dist" "$work/mine")
another=$mine+another
# The manifest the stand-in changes.
changed=$(cd "$work/mine/$mine" && ls -- *.truth.json | head -n 1)

# row LABEL ROOTS STATUS LINE...: a release whose roots did ROOTS
# (STAND_IN_ROOTS) ends with STATUS, and its output holds each LINE. It takes
# this machine's build as release_args say.
row() {
  local label=$1 roots=$2 want=$3 status=0 line
  shift 3
  rm -rf "$work/out"
  STAND_IN_ROOTS=$roots STAND_IN_TOOLCHAIN=$work/mine/$mine RELEASE_ROOT_CHECK=$here/stand-in-root-check.sh \
    TMPDIR=$work bounded 200 "$work/release.log" "$release" "${release_args[@]}" "$work/out" || status=$?
  local missing=()
  for line; do grep -qxF -- "$line" "$work/release.log" || missing+=("$line"); done
  if [ "$status" -ne "$want" ] || [ ${#missing[@]} -gt 0 ]; then
    tail -n 20 "$work/release.log"
    fail "$label: status $status (expected $want)${missing:+, no line: ${missing[*]}}"
  else
    echo "ok:   $label: status $status"
  fi
}

# A root that built this machine's very files, kept once, and roots that
# cannot be made, left out and named: check-release.sh's second release.
row "a root that built this machine's toolchain's name with other bytes stops the release" \
  "bookworm=other-bytes trixie=skip sid=skip" 1 \
  "release.sh: Debian bookworm built $mine with other bytes than a build of the same name"
row "a root's manifest that this machine's tool would not write stops the release" \
  "bookworm=skip trixie=other-manifest sid=skip" 1 \
  "release.sh: $another/$changed is not what this machine's tool writes"
row "a root whose build fails stops the release" \
  "bookworm=skip trixie=skip sid=fail" 1 \
  "release.sh: the build in the Debian sid root failed (see above)"

# Builds that --from-build must refuse: a folder whose cache names another
# source, and one of this checkout whose `product` has work left to do.
release_repo=$(git -C "$(dirname "$release")" rev-parse --show-toplevel)
mkdir -p "$work/elsewhere" "$work/stale"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$work/another-checkout" >"$work/elsewhere/CMakeCache.txt"
echo "CMAKE_HOME_DIRECTORY:INTERNAL=$release_repo" >"$work/stale/CMakeCache.txt"
printf 'rule make\n  command = touch $out\nbuild product: make\n' >"$work/stale/build.ninja"
release_args=(--from-build="$work/elsewhere")
row "a build of another checkout is refused" "bookworm=same trixie=same sid=same" 1 \
  "release.sh: --from-build: $work/elsewhere is no build of $release_repo"
release_args=(--from-build="$work/none")
row "a build folder that does not exist is refused" "bookworm=same trixie=same sid=same" 2 \
  "release.sh: --from-build: $work/none is no folder"
release_args=(--from-build="$work/stale")
row "a build that is not up to date is refused" "bookworm=same trixie=same sid=same" 1 \
  "release.sh: --from-build: $work/stale is not up to date (cmake --build $work/stale --target product)"
exit "$failed"
