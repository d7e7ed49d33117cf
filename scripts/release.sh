#!/usr/bin/env bash
# release.sh [--this-machine-only] [--from-build=BUILD_DIR] [--other-build=BUILD_DIR] [OUT_DIR]: makes
# OUT_DIR/sample-constructs-VERSION.tar.xz (OUT_DIR defaults to the current
# folder) from the committed HEAD: the deliverables, twins and manifests built
# with this machine's toolchain and its default compilers of the other family
# (clang beside GCC) and, unless --this-machine-only, in a fresh root of each
# Debian release scripts/check-on-debian.sh runs on (GCC and clang there
# too), each under TOOLCHAIN/ (scripts/gather-toolchain.sh), every
# deliverable checked with groundtruth check and its manifest written again
# by this machine's tool and compared; one SHA256SUMS over the toolchain
# folders, the tool and the source, index.json, the tool authors' README
# (with bench/baselines.sh's table of the corpus), the pictures, the pages of the manifest and of the
# score's lists, LICENSE and CHANGELOG.md; bin/groundtruth, linked statically,
# with its relink objects and licences (scripts/release-tool.sh); and the
# project's source at the commit, as a tarball. The same commit on
# the same machine gives the same archive bytes: sorted names, every time the
# commit's, owner 0/0, fixed modes, no build path.
# A release whose root cannot be made here is left out with a warning; one
# whose build fails stops the release. WORK_DIR is the roots' work folder.
# --from-build=BUILD_DIR takes this machine's deliverables and tool from
# BUILD_DIR instead of building them again (the release test does so): it must
# be this checkout's build, up to date, and the checkout must hold no change
# that is not committed, or the release stops. --other-build=BUILD_DIR takes
# the other compiler family's from BUILD_DIR alike (the release tests build
# it once for all their releases). RELEASE_ROOT_CHECK names a
# program run in place of scripts/check-on-debian.sh for each release, with
# the same arguments and GATHER_INTO (the test of the roots' branch).
set -euo pipefail
this_machine_only=0
from_build=
other_from=
out=.
for arg in "$@"; do
  case $arg in
    --this-machine-only) this_machine_only=1 ;;
    --from-build=?*)
      from_build=$(cd "${arg#*=}" 2>/dev/null && pwd) ||
        { echo "release.sh: --from-build: ${arg#*=} is no folder" >&2; exit 2; } ;;
    --other-build=?*)
      other_from=$(cd "${arg#*=}" 2>/dev/null && pwd) ||
        { echo "release.sh: --other-build: ${arg#*=} is no folder" >&2; exit 2; } ;;
    -*) echo "usage: release.sh [--this-machine-only] [--from-build=BUILD_DIR] [--other-build=BUILD_DIR] [OUT_DIR]" >&2; exit 2 ;;
    *) out=$arg ;;
  esac
done
# The releases scripts/check-on-debian.sh is run on (README, Toolchains).
releases=(bookworm trixie sid)
start=$(date +%s)

repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
"$repo/scripts/install-deps.sh" release
head=$(git -C "$repo" rev-parse HEAD)
version=$(git -C "$repo" show "$head:VERSION")
epoch=$(git -C "$repo" log -1 --format=%ct "$head")
top=sample-constructs-$version
mkdir -p "$out"
archive=$(cd "$out" && pwd)/$top.tar.xz

scratch=$(mktemp -d "${TMPDIR:-/tmp}/release.XXXXXX")
# A build still running in the background is waited for before its folder goes.
trap 'wait; rm -rf "$scratch"' EXIT
src=$scratch/src
git clone --quiet --no-hardlinks "$repo" "$src"
git -C "$src" checkout --quiet --detach "$head"
corpus=$scratch/$top
mkdir -p "$corpus"

build=${from_build:-$scratch/build}
# A build given (OPTION, DIR) is what a fresh build of HEAD would make only
# if HEAD is what was built: the checkout's, up to date, nothing uncommitted.
given_build() {
  [ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
    { echo "release.sh: $1: $repo has uncommitted changes, so $2 is no build of $head" >&2; exit 1; }
  [ "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$2/CMakeCache.txt" 2>/dev/null)" = "$repo" ] ||
    { echo "release.sh: $1: $2 is no build of $repo" >&2; exit 1; }
  [ "$(ninja -C "$2" -n product 2>&1 | tail -n 1)" = "ninja: no work to do." ] ||
    { echo "release.sh: $1: $2 is not up to date (cmake --build $2 --target product)" >&2; exit 1; }
}
[ -z "$from_build" ] || given_build --from-build "$build"
[ -z "$other_from" ] || given_build --other-build "$other_from"
# The other compiler family's deliverables too, as this machine's default
# compilers of that family build them (scripts/other-compilers.sh). The two
# builds share only the source, so they run side by side, once whatever
# either installs is there.
others=$("$src/scripts/other-compilers.sh")
read -r other_cc other_cxx other_family <<<"$others"
"$src/scripts/install-deps.sh" deliverables tool
CC=$other_cc CXX=$other_cxx "$src/scripts/install-deps.sh" deliverables
other_dir=${other_from:-$scratch/build-$other_family}
if [ -n "$other_from" ]; then
  echo "Staging $head (version $version) from this machine's $other_family build in $other_dir"
  "$src/scripts/stage-dist.sh" "$other_dir" "$scratch/dist-$other_family" >"$scratch/build-$other_family.log" 2>&1 &
else
  echo "Building $head (version $version) with this machine's $other_family ($other_cc, $other_cxx)"
  CC=$other_cc CXX=$other_cxx BUILD_DIR="$other_dir" DIST_DIR="$scratch/dist-$other_family" \
    "$src/build.sh" >"$scratch/build-$other_family.log" 2>&1 &
fi
other_build=$!
if [ -n "$from_build" ]; then
  echo "Staging $head (version $version) from this machine's build in $build"
  if ! "$src/scripts/stage-dist.sh" "$build" "$scratch/dist" >"$scratch/build.log" 2>&1; then
    tail -n 30 "$scratch/build.log" >&2
    echo "release.sh: the deliverables of $build cannot be staged" >&2
    exit 1
  fi
else
  echo "Building $head (version $version) with this machine's toolchain"
  if ! BUILD_DIR="$build" DIST_DIR="$scratch/dist" "$src/build.sh" >"$scratch/build.log" 2>&1; then
    tail -n 30 "$scratch/build.log" >&2
    echo "release.sh: ./build.sh failed on this machine" >&2
    exit 1
  fi
fi
mine=$("$src/scripts/gather-toolchain.sh" "$build" "$scratch/dist" "$corpus")
echo "This machine: $mine"
if ! wait "$other_build"; then
  tail -n 30 "$scratch/build-$other_family.log" >&2
  echo "release.sh: the $other_family build in $other_dir failed or cannot be staged" >&2
  exit 1
fi
theirs=$("$src/scripts/gather-toolchain.sh" "$other_dir" "$scratch/dist-$other_family" "$corpus")
# A toolchain folder's compiler family, as its toolchain.txt says ("GCC", "clang").
family_of() { "$src/scripts/toolchain-txt.sh" "$corpus/$1" family; }
# A build of the same family would stand in for the other one's folder.
[ "$(family_of "$theirs")" != "$(family_of "$mine")" ] ||
  { echo "release.sh: $other_dir is a build of $theirs, not of the other family ($other_family)" >&2; exit 1; }
echo "This machine, $other_family: $theirs"
# The archive's own groundtruth, linked statically (scripts/release-tool.sh)
# in the build folder: it checks and describes every file below and scores
# the baselines, so that what the archive holds is what its tool gives.
"$src/scripts/release-tool.sh" "$build" "$scratch/tool"
tool=$scratch/tool/bin/groundtruth

left_out=()
if [ "$this_machine_only" -eq 0 ]; then
  for release in "${releases[@]}"; do
    gathered=$scratch/roots/$release
    status=0
    GATHER_INTO=$gathered WORK_DIR=${WORK_DIR:-/var/tmp/sample-constructs-release} \
      "${RELEASE_ROOT_CHECK:-$src/scripts/check-on-debian.sh}" "$release" || status=$?
    if [ "$status" -eq 77 ]; then
      echo "WARNING: Debian $release is LEFT OUT of the release: its root cannot be made here (see above)" >&2
      left_out+=("$release")
      continue
    elif [ "$status" -ne 0 ]; then
      echo "release.sh: the build in the Debian $release root failed (see above)" >&2
      exit 1
    fi
    for dir in "$gathered"/*/; do
      name=$(basename "$dir")
      if [ -e "$corpus/$name" ]; then
        # A fresh root of this machine's release can hold the same packages.
        if diff -r "$dir" "$corpus/$name" >/dev/null; then
          echo "Debian $release: $name, the same files as this machine's; kept once"
          continue
        fi
        echo "release.sh: Debian $release built $name with other bytes than a build of the same name" >&2
        exit 1
      fi
      mv "$dir" "$corpus/$name"
      echo "Debian $release, a fresh root: $name"
    done
  done
fi

# Every deliverable of every toolchain checked, and its manifest as this
# machine's tool writes it: all of it for a folder of the tool's compiler
# family, all but the settings its own build recorded for one of the other
# (scripts/manifest-matches.sh says why that is what any tool can write).
tool_family=$(family_of "$mine")
bounded_run=$src/scripts/bounded-run.sh
mapfile -t deliverables < <("$src/variants/deliverables.sh")
mapfile -t toolchains < <(cd "$corpus" && find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | LC_ALL=C sort)
for toolchain in "${toolchains[@]}"; do
  for name in "${deliverables[@]}"; do
    file=$corpus/$toolchain/$name
    mapfile -t args < <("$src/scripts/file-args.sh" "$corpus/$toolchain" "$name")
    # Bounded as stage-dist.sh bounds them: a check takes a fraction of a
    # second and writes a few KiB, a manifest is some hundred KiB.
    if ! "$bounded_run" 120 1048576 "$scratch/report" "$tool" check "${args[@]}" --deliverable "$name" </dev/null; then
      grep -v '^ok ' "$scratch/report" >&2 || true
      echo "release.sh: $toolchain/$name fails groundtruth check" >&2
      exit 1
    fi
    if ! "$bounded_run" 120 16777216 "$scratch/manifest" --errors "$scratch/errors" \
        "$tool" describe "${args[@]}" </dev/null; then
      head -n 5 "$scratch/errors" >&2
      echo "release.sh: groundtruth describe failed on $toolchain/$name" >&2
      exit 1
    fi
    own_family=$([ "$(family_of "$toolchain")" = "$tool_family" ] && echo yes || echo no)
    "$src/scripts/manifest-matches.sh" "$scratch/manifest" "$file.truth.json" "$own_family" >&2 ||
      { echo "release.sh: $toolchain/$name.truth.json is not what this machine's tool writes" >&2; exit 1; }
  done
  echo "groundtruth check: every property holds on $toolchain's ${#deliverables[@]} deliverables"
done

# The index: each deliverable and twin with its toolchain, hash and manifest.
for toolchain in "${toolchains[@]}"; do
  compiler=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" compiler)
  binutils=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" binutils)
  glibc=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" glibc)
  packages=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" packages)
  for name in $("$src/variants/deliverables.sh" --twins); do
    deliverable=${name%.unstripped}
    jq -n --arg path "$toolchain/$name" --arg toolchain "$toolchain" \
      --arg compiler "$compiler" --arg binutils "$binutils" --arg glibc "$glibc" --arg packages "$packages" \
      --arg deliverable "$deliverable" --arg kind "$([ "$name" = "$deliverable" ] && echo deliverable || echo twin)" \
      --arg sha256 "$(sha256sum "$corpus/$toolchain/$name" | cut -d' ' -f1)" \
      --arg manifest "$toolchain/$deliverable.truth.json" '
      {path: $path, deliverable: $deliverable, kind: $kind, sha256: $sha256, manifest: $manifest,
       toolchain: {name: $toolchain, compiler: $compiler, binutils: $binutils,
                   c_library: ("glibc " + $glibc), debian_packages: $packages}}'
  done
done | jq -s --arg version "$version" --arg commit "$head" '{version: $version, commit: $commit, files: .}' \
  >"$corpus/index.json"
(cd "$corpus" && find "${toolchains[@]}" -type f | LC_ALL=C sort | xargs -d '\n' sha256sum >SHA256SUMS)

# How common tools do on these very files, for the tool authors' README.
echo "Scoring this machine's common tools on the corpus (bench/baselines.sh)"
GROUNDTRUTH=$tool "$src/bench/baselines.sh" "$corpus" >"$scratch/baselines.md"
"$src/scripts/release-readme.sh" "$src" "$corpus" "$version" "$head" "$scratch/baselines.md" "${toolchains[@]}" >"$corpus/README.md"
cp "$src/LICENSE" "$src/CHANGELOG.md" "$corpus/"
mkdir -p "$corpus/docs"
cp "$src"/docs/*.png "$corpus/docs/"

# What a tool author needs beside the corpus: the tool with what its
# licences ask, the pages of the manifest's fields and of the score's lists,
# and the project's source at this commit, the same bytes from every run
# (git archive dates every entry at the commit; the settings that could
# change its bytes are pinned). SHA256SUMS covers them too.
cp -r "$scratch/tool/bin" "$corpus/"
cp "$src/docs/manifest.md" "$src/docs/score-lists.md" "$corpus/docs/"
git -C "$src" -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$top-source/" "$head" |
  xz -9 --threads=1 --check=crc64 -c >"$corpus/$top-source.tar.xz"
(cd "$corpus" && { find bin -type f | LC_ALL=C sort; echo "$top-source.tar.xz"; } | xargs -d '\n' sha256sum >>SHA256SUMS)

# Modes from what a file is, not from this machine's umask.
find "$corpus" -type d -exec chmod 755 {} +
find "$corpus" -type f -perm /111 -exec chmod 755 {} +
find "$corpus" -type f ! -perm /111 -exec chmod 644 {} +
LC_ALL=C tar --sort=name --format=gnu --mtime="@$epoch" --owner=0 --group=0 --numeric-owner \
  -C "$scratch" -cf - "$top" | xz -9 --threads=1 --check=crc64 -c >"$scratch/$top.tar.xz"
mv "$scratch/$top.tar.xz" "$archive"

echo "Archive: $archive"
echo "  toolchains: ${toolchains[*]}"
[ ${#left_out[@]} -eq 0 ] || echo "  LEFT OUT (no root here): Debian ${left_out[*]}"
echo "  size: $(stat -c %s "$archive") bytes"
echo "  sha256: $(sha256sum "$archive" | cut -d' ' -f1)"
echo "  made in $(($(date +%s) - start)) s"
