# Sourced by the release tests: release_from_build BUILD_DIR WORK sets
# `release` to the scripts/release.sh to run and `release_args` to its
# --from-build option, so that a release takes this machine's deliverables
# and tool from a build of HEAD instead of building them again. BUILD_DIR,
# the build under test, is that build when the checkout ($repo) holds
# nothing uncommitted; otherwise HEAD is cloned into WORK and built there
# once (bounded by `bounded`, which the test defines), and its own
# scripts/release.sh makes the releases.
release_from_build() {
  local build=$1 work=$2
  if [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
    release=$repo/scripts/release.sh
    release_args=(--from-build="$build")
    return
  fi
  echo "note: the checkout has uncommitted changes; the releases are of HEAD, built once in $work/head"
  git clone --quiet --no-hardlinks "$repo" "$work/head/src"
  git -C "$work/head/src" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
  if ! BUILD_DIR=$work/head/build DIST_DIR=$work/head/dist bounded 400 "$work/head/build.log" "$work/head/src/build.sh"; then
    tail -n 30 "$work/head/build.log"
    echo "FAIL: ./build.sh of HEAD failed"
    exit 1
  fi
  release=$work/head/src/scripts/release.sh
  release_args=(--from-build="$work/head/build")
}
