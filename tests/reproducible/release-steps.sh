# Sourced by the release tests (check-release.sh, check-release-roots.sh).
#
# bounded MAX_SECONDS OUT COMMAND...: COMMAND through scripts/bounded-run.sh,
# within MAX_SECONDS and what is left of the test's budget, its output (16
# MiB at most) into OUT. The budget is TEST_SECONDS (the test's own bound,
# bounded-test.sh's) less half a minute from when this file is sourced, so
# that a step that hangs is named by its own line before the test's bound
# ends the test.
budget=$((${TEST_SECONDS:-600} - 30))
deadline=$((SECONDS + budget))
bounded_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../scripts" && pwd)/bounded-run.sh
bounded() {
  local seconds=$1 out=$2 left=$((deadline - SECONDS))
  shift 2
  [ "$left" -gt 0 ] || { echo "FAIL: the test's budget of $budget s is spent before $*"; exit 1; }
  [ "$seconds" -le "$left" ] || seconds=$left
  "$bounded_run" "$seconds" 16777216 "$out" "$@" </dev/null
}

# release_from_build BUILD_DIR OTHER_DIR WORK sets
# `release` to the scripts/release.sh to run and `release_args` to its
# --from-build and --other-build options, so that a release takes this
# machine's deliverables and tool from builds of HEAD instead of building
# them again. BUILD_DIR, the build under test, and OTHER_DIR/build, the
# other compiler family's that the suite shares (build-other-family.sh), are
# those builds when the checkout ($repo) holds nothing uncommitted; otherwise
# HEAD is cloned into WORK and both are built there once, and its own
# scripts/release.sh makes the releases.
release_from_build() {
  local build=$1 other=$2 work=$3 source
  if [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    [ -d "$other/build" ] ||
      { echo "FAIL: $other holds no build of the other compiler family (the test other_family_build makes it)"; exit 1; }
    release=$repo/scripts/release.sh
    release_args=(--from-build="$build" --other-build="$other/build")
    return
  fi
  echo "note: the checkout has uncommitted changes; the releases are of HEAD, built once in $work/head"
  git clone --quiet --no-hardlinks "$repo" "$work/head/src"
  git -C "$work/head/src" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
  source=$work/head/src
  if ! BUILD_DIR=$work/head/build DIST_DIR=$work/head/dist bounded 400 "$work/head/build.log" "$source/build.sh"; then
    tail -n 30 "$work/head/build.log"
    echo "FAIL: ./build.sh of HEAD failed"
    exit 1
  fi
  if ! bounded 400 "$work/other.log" "$source/tests/reproducible/build-other-family.sh" "$source" "$work/other"; then
    cat "$work/other.log"
    exit 1
  fi
  release=$source/scripts/release.sh
  release_args=(--from-build="$work/head/build" --other-build="$work/other/build")
}
