#!/usr/bin/env bash
# check-release.sh GROUNDTRUTH BUILD_DIR OTHER_DIR
#
# Makes the release archive of the committed HEAD twice with this machine's
# toolchain alone (CC's compiler and the other family's default, GCC and
# clang) and compares the bytes: first with --this-machine-only,
# then under another umask, time zone and temporary folder through the
# branch for the Debian roots, where a stand-in for the root check
# (stand-in-root-check.sh) has bookworm's root build this machine's very
# files, kept once, and the other roots not made, left out and named. Both
# take the deliverables and the tool from BUILD_DIR, the build
# under test (--from-build), and the other family's from OTHER_DIR
# (build-other-family.sh), when the checkout holds nothing uncommitted;
# otherwise from one build of HEAD of each (release-steps.sh). Unpacked, the
# archive must hold what it says: SHA256SUMS over every corpus file, an index
# whose every entry's hash, manifest and toolchain hold for its file, every
# deliverable passing GROUNDTRUTH check, each static file relinked from its
# own objects by its relink.sh to the same bytes, the licence texts, the
# tool authors' README with the corpus's table of baselines, the pictures,
# and no path of the build; and what check-archive-alone.sh asks of the tool,
# the source and the README's words.
# Every step runs bounded, all of them within the test's own bound
# (release-steps.sh), so that a step that hangs is named by its own line.
# Outside a git checkout, or without the other family's compilers, it is
# skipped (77).
set -euo pipefail
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
build=$(cd "$2" && pwd)
other_dir=$3
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel 2>/dev/null) ||
  { echo "SKIPPED: not in a git checkout, there is no committed HEAD to release"; exit 77; }
head=$(git -C "$repo" rev-parse HEAD)
# The archive holds the other compiler family's folder too (clang beside GCC).
others=$("$repo/scripts/other-compilers.sh" 2>&1) || { echo "SKIPPED: $others"; exit 77; }
read -r other_cc _ <<<"$others"
version=$(git -C "$repo" show "$head:VERSION")
epoch=$(git -C "$repo" log -1 --format=%ct "$head")
work=$(mktemp -d "${TMPDIR:-/tmp}/release-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
name=sample-constructs-$version.tar.xz

failed=0
fail() { echo "FAIL: $*"; failed=1; }

source "$(dirname "$0")/release-steps.sh"
release_from_build "$build" "$other_dir" "$work"
# made RUN: the release.sh run RUN passed, or the test fails with its log.
made() {
  if [ "$status" -ne 0 ]; then
    cat "$work/$1.log"
    echo "FAIL: the $1 release.sh run failed"
    exit 1
  fi
  echo "$1 archive made in $(($(date +%s) - start)) s: $(grep -E '^  (size|sha256):' "$work/$1.log" | tr -s ' ' | tr '\n' ' ')"
}
start=$(date +%s) status=0
TMPDIR=$work bounded 300 "$work/first.log" "$release" --this-machine-only "${release_args[@]}" "$work/first" ||
  status=$?
made first
mkdir "$work/unpacked"
tar -xJf "$work/first/$name" -C "$work/unpacked"
top=$work/unpacked/sample-constructs-$version
[ -d "$top" ] || { echo "FAIL: the archive has no folder sample-constructs-$version"; exit 1; }
mine=$(cd "$top" && ls -d gcc-*/ | head -n 1)
mine=${mine%/}

start=$(date +%s) status=0
(umask 0002 && export TZ=Pacific/Kiritimati TMPDIR=$work/elsewhere && mkdir -p "$TMPDIR" &&
  STAND_IN_ROOTS="bookworm=same trixie=skip sid=skip" STAND_IN_TOOLCHAIN=$top/$mine \
  RELEASE_ROOT_CHECK=$(cd "$(dirname "$0")" && pwd)/stand-in-root-check.sh \
  bounded 300 "$work/second.log" "$release" "${release_args[@]}" "$work/second") || status=$?
made second
for line in "Debian bookworm: $mine, the same files as this machine's; kept once" \
    "WARNING: Debian trixie is LEFT OUT of the release: its root cannot be made here (see above)" \
    "  LEFT OUT (no root here): Debian trixie sid"; do
  grep -qxF -- "$line" "$work/second.log" || fail "the release through the roots said no line: $line"
done
if ! cmp "$work/first/$name" "$work/second/$name"; then
  fail "two runs of release.sh gave different archives; what differs:"
  mkdir "$work/unpacked-second"
  tar -xJf "$work/second/$name" -C "$work/unpacked-second"
  diff -r "$work/unpacked" "$work/unpacked-second" | head -n 40 || true
  TZ=UTC tar --numeric-owner --full-time -tvJf "$work/first/$name" >"$work/first.list"
  TZ=UTC tar --numeric-owner --full-time -tvJf "$work/second/$name" >"$work/second.list"
  diff "$work/first.list" "$work/second.list" | head -n 20 || true
fi

# Every entry owned by 0/0 and dated at the commit.
while read -r mode owner size date time path; do
  [ "$owner" = 0/0 ] || fail "$path is owned by $owner"
  [ "$(date -u -d "$date $time" +%s)" = "$epoch" ] || fail "$path is dated $date $time, not at the commit"
done < <(TZ=UTC tar --numeric-owner --full-time -tvJf "$work/first/$name" | awk '{print $1, $2, $3, $4, substr($5, 1, 8), $6}')

cd "$top"
source_tarball=sample-constructs-$version-source.tar.xz
for file in README.md LICENSE CHANGELOG.md index.json SHA256SUMS docs/call-graph.png docs/switch-blocks.png \
    docs/manifest.md docs/score-lists.md bin/groundtruth bin/groundtruth.relink/relink.sh "$source_tarball"; do
  [ -s "$file" ] || fail "the archive holds no $file"
done
grep -q '^MIT License' LICENSE || fail "LICENSE is not the MIT licence"

mapfile -t toolchains < <(jq -r '.files[].toolchain.name' index.json | sort -u)
# This machine's two compiler families: CC's (gcc when unset) and the
# other's default compilers, each as toolchain.sh reads it ("GCC 12.2.0").
compilers=("$("$repo/scripts/toolchain.sh" --versions | cut -d, -f1)" "$(CC=$other_cc "$repo/scripts/toolchain.sh" --versions | cut -d, -f1)")
[ ${#toolchains[@]} -eq 2 ] || fail "a --this-machine-only archive holds ${#toolchains[@]} toolchains, not 2"
sha256sum -c --quiet SHA256SUMS || fail "SHA256SUMS does not hold for the files"
diff <({ find "${toolchains[@]}" bin -type f; echo "$source_tarball"; } | LC_ALL=C sort) <(sed 's/^[0-9a-f]*  //' SHA256SUMS | LC_ALL=C sort) ||
  fail "SHA256SUMS does not list exactly the corpus files, the tool's and the source tarball"
[ "$(jq -r .version index.json)" = "$version" ] || fail "index.json names version $(jq -r .version index.json)"
[ "$(jq -r .commit index.json)" = "$head" ] || fail "index.json names commit $(jq -r .commit index.json)"

mapfile -t files < <("$repo/variants/deliverables.sh" --twins)
mapfile -t deliverables < <("$repo/variants/deliverables.sh")
built_by=()
for toolchain in "${toolchains[@]}"; do
  listed=$(jq -r --arg t "$toolchain" '.files[] | select(.toolchain.name == $t) | .path' index.json | sort)
  [ "$listed" = "$(printf "$toolchain/%s\n" "${files[@]}" | sort)" ] ||
    fail "index.json lists for $toolchain: $listed"
  versions=$("$repo/scripts/toolchain-txt.sh" "$toolchain" versions)
  for file in "${files[@]}"; do
    entry=$(jq -c --arg p "$toolchain/$file" '.files[] | select(.path == $p)' index.json)
    [ -n "$entry" ] || continue
    [ "$(jq -r .sha256 <<<"$entry")" = "$(sha256sum "$toolchain/$file" | cut -d' ' -f1)" ] ||
      fail "index.json's hash of $toolchain/$file is not the file's"
    manifest=$(jq -r .manifest <<<"$entry")
    deliverable=$(jq -r .deliverable <<<"$entry")
    [ "$manifest" = "$toolchain/${file%.unstripped}.truth.json" ] || fail "$toolchain/$file's manifest is $manifest"
    [ "$(jq -r .deliverable "$manifest")" = "$deliverable" ] || fail "$manifest is not $deliverable's"
    [ "$(jq -r .tool_version "$manifest")" = "$version" ] || fail "$manifest was written by another version"
    [ "$(jq -r '.toolchain | "\(.compiler), binutils \(.binutils), \(.c_library)"' <<<"$entry")" = "$versions" ] ||
      fail "index.json's toolchain of $toolchain/$file is not $versions"
    if [ "$file" = "$deliverable" ]; then
      [ "$(jq -r .sha256 "$manifest")" = "$(jq -r .sha256 <<<"$entry")" ] || fail "$manifest describes another file"
    fi
  done
  built_by+=("$("$repo/scripts/toolchain-txt.sh" "$toolchain" compiler)")

  for deliverable in "${deliverables[@]}"; do
    mapfile -t args < <("$repo/scripts/file-args.sh" "$toolchain" "$deliverable")
    args+=(--deliverable "$deliverable")
    bounded 60 "$work/report" "$tool" check "${args[@]}" ||
      { grep -v '^ok ' "$work/report"; fail "$toolchain/$deliverable fails groundtruth check"; }
  done

  # What the C library's licence asks for each static file: the objects and
  # the link line make it again, byte for byte.
  for deliverable in $("$repo/variants/deliverables.sh" linking=static); do
    relink=$toolchain/$deliverable.relink
    for text in libc6-copyright LGPL-2.1 relink.sh; do [ -s "$relink/$text" ] || fail "$relink holds no $text"; done
    grep -q 'GNU Lesser General Public' "$relink/libc6-copyright" || fail "$relink/libc6-copyright is not the C library's licence"
    cp -r "$relink" "$work/relink"
    (cd "$work/relink" && bounded 60 "$work/relink.log" sh relink.sh) || { cat "$work/relink.log"; fail "$relink/relink.sh failed"; }
    cmp -s "$work/relink/$deliverable" "$toolchain/$deliverable" || fail "$relink/relink.sh does not make $deliverable again"
    rm -rf "$work/relink"
  done
  for deliverable in $("$repo/variants/deliverables.sh" linking=dynamic); do
    [ ! -e "$toolchain/$deliverable.relink" ] || fail "the dynamic $deliverable has relink files"
  done
done

[ "$(printf '%s\n' "${built_by[@]}" | sort)" = "$(printf '%s\n' "${compilers[@]}" | sort)" ] ||
  fail "the archive's toolchains were built by ${built_by[*]}, not by this machine's ${compilers[*]}"

# The tool authors' README's table of how common tools do is this corpus's,
# a row per toolchain: scored again here from the unpacked files.
GROUNDTRUTH=$tool bounded 120 "$work/baselines.md" --errors "$work/baselines.errors" "$repo/bench/baselines.sh" "$top" ||
  { cat "$work/baselines.errors"; fail "bench/baselines.sh failed on the corpus"; }
diff <(awk '/^\| tool.s list \|/ { inside = 1 } inside && !/^\|/ { exit } inside' README.md) "$work/baselines.md" || fail "the README's table of baselines is not the corpus's"
for toolchain in "${toolchains[@]}"; do
  grep -qF "| objdump-linear-sweep | instructions | program | $toolchain |" README.md ||
    fail "the README's table of baselines has no row of $toolchain"
done

"$repo/tests/reproducible/check-archive-alone.sh" "$repo" "$top" "$work/second/$name" "$work/archive-alone" || failed=1

# No path of where it was built or whence it was cloned.
if grep -rlF -e "$work" -e "$repo" . ; then fail "the files above name a build path"; fi

[ "$failed" -eq 0 ] || exit 1
echo "the release archive $name holds ${#files[@]} files of each of ${#toolchains[@]} toolchains (${compilers[*]}), all checked; two runs gave the same bytes"
