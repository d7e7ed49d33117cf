#!/usr/bin/env bash
# check-archive-alone.sh REPO UNPACKED OTHER_ARCHIVE SCRATCH
#
# What a tool author has with the unpacked release archive UNPACKED alone:
# - bin/groundtruth is a static x86-64 executable that, run in a root that
#   holds nothing but a copy of UNPACKED (no loader, no library at all),
#   checks every deliverable, describes each as its manifest, byte for byte
#   (for a file of the other compiler family than the tool's, all but the
#   settings the file's own build recorded: scripts/manifest-matches.sh),
#   and scores the corpus (lists made from the manifests score 1.0);
# - bin/groundtruth.relink/relink.sh links it again to the same bytes, and
#   bin/groundtruth.licences/ holds the licences of what it is linked from;
# - the source tarball is REPO's HEAD, file for file, and the same bytes in
#   OTHER_ARCHIVE, the release made a second time;
# - the README names only files the archive or its source tarball holds, and
#   the tools whose lists its table shows, and its figures are the corpus's.
# SCRATCH is a new folder for the copies. Prints FAIL lines; exits 1 on any.
set -euo pipefail
repo=$1
top=$2
other=$3
scratch=$4
cd "$top"
version=$(jq -r .version index.json)
head=$(jq -r .commit index.json)
source_tarball=sample-constructs-$version-source.tar.xz
mapfile -t toolchains < <(jq -r '.files[].toolchain.name' index.json | sort -u)
mapfile -t deliverables < <("$repo/variants/deliverables.sh")
mkdir -p "$scratch"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The compiler family that built the tool (clang where its .comment names a
# clang among the C library's GCC lines), whose build's settings its
# manifests carry, and that of a toolchain folder's files, as its
# toolchain.txt names it.
tool_family=$(readelf -p .comment bin/groundtruth | grep -q 'clang version' && echo clang || echo GCC)
family_of() { "$repo/scripts/toolchain-txt.sh" "$1" family; }

# The tool needs nothing from the machine: no interpreter, no shared object.
readelf -lW bin/groundtruth | grep -q 'Requesting program interpreter' && fail "bin/groundtruth asks for a loader"
readelf -dW bin/groundtruth | grep -q '(NEEDED)' && fail "bin/groundtruth needs shared objects"
readelf -hW bin/groundtruth | grep -q 'Machine: *Advanced Micro Devices X86-64' || fail "bin/groundtruth is not x86-64"

# The archive alone as the whole file system: chroot as root, else in a user
# namespace.
root=$scratch/root
cp -a . "$root"
in_root() { chroot "$root" "$@"; }
alone=1
if [ "$(id -u)" -ne 0 ]; then
  if unshare --user --map-root-user true 2>/dev/null; then
    in_root() { unshare --user --map-root-user chroot "$root" "$@"; }
  else
    alone=0
  fi
fi
if [ "$alone" -eq 0 ]; then
  echo "NOT RUN: groundtruth in a root of the archive alone needs root or user namespaces here"
elif ! in_root /bin/groundtruth --version >"$scratch/version" 2>&1; then
  fail "bin/groundtruth does not run in a root of the archive alone: $(head -2 "$scratch/version")"
else
  [ "$(cat "$scratch/version")" = "$version" ] || fail "bin/groundtruth --version in the archive's root: $(cat "$scratch/version")"
  mkdir "$root/lists"
  for toolchain in "${toolchains[@]}"; do
    mkdir "$root/lists/$toolchain"
    for deliverable in "${deliverables[@]}"; do
      mapfile -t args < <("$repo/scripts/file-args.sh" "/$toolchain" "$deliverable")
      in_root /bin/groundtruth check "${args[@]}" >"$scratch/report" 2>&1 ||
        { grep -v '^ok ' "$scratch/report"; fail "in the archive's root, $toolchain/$deliverable fails groundtruth check"; }
      in_root /bin/groundtruth describe "${args[@]}" >"$scratch/written" 2>&1 || true
      own_family=$([ "$(family_of "$toolchain")" = "$tool_family" ] && echo yes || echo no)
      "$repo/scripts/manifest-matches.sh" "$scratch/written" "$toolchain/$deliverable.truth.json" "$own_family" ||
        fail "in the archive's root, groundtruth describe of $toolchain/$deliverable is not its manifest"
      manifest=$toolchain/$deliverable.truth.json
      jq -r '.functions[] | "\(.start) \(.end)"' "$manifest" >"$root/lists/$toolchain/$deliverable.ranges"
      jq -r '.instructions[] | .at' "$manifest" >"$root/lists/$toolchain/$deliverable.instructions"
    done
  done
  in_root /bin/groundtruth score / --lists /lists --csv >"$scratch/scores.csv" 2>"$scratch/errors" ||
    fail "in the archive's root, groundtruth score of the corpus failed: $(head -3 "$scratch/errors")"
  rows=$(tail -n +2 "$scratch/scores.csv" | wc -l)
  [ "$rows" -eq $((${#toolchains[@]} * ${#deliverables[@]} * 2)) ] || fail "the corpus's score has $rows rows"
  awk -F, 'NR > 1 && $NF != "1.0000" { print "FAIL: the manifest'\''s own list scores " $NF ": " $0; bad = 1 } END { exit bad }' \
    "$scratch/scores.csv" || failed=1
fi

# Linked again from its objects, the same bytes; the licences of its parts.
cp -r bin/groundtruth.relink "$scratch/relink"
(cd "$scratch/relink" && sh relink.sh) >"$scratch/relink.log" 2>&1 || { cat "$scratch/relink.log"; fail "bin/groundtruth.relink/relink.sh failed"; }
cmp -s "$scratch/relink/groundtruth" bin/groundtruth || fail "bin/groundtruth.relink/relink.sh does not make bin/groundtruth again"
licences=bin/groundtruth.licences
for source in elfutils glibc capstone openssl; do
  grep -q "(source $source " "$licences/packages.txt" || fail "$licences/packages.txt names no package of $source"
done
while read -r package _; do
  [ -s "$licences/$package.copyright" ] || fail "$licences holds no copyright file of $package"
done <"$licences/packages.txt"
for text in LGPL-2.1 LGPL-3 GPL-3; do [ -s "$licences/$text" ] || fail "$licences holds no $text"; done

# The source: HEAD's files with their contents, and the same bytes twice.
tar -xJOf "$other" "sample-constructs-$version/$source_tarball" | cmp -s - "$source_tarball" ||
  fail "two runs of release.sh gave different source tarballs"
mkdir "$scratch/source"
tar -xJf "$source_tarball" -C "$scratch/source"
(cd "$scratch/source/sample-constructs-$version-source" && find . -type f -printf '%P\n' | LC_ALL=C sort |
  git hash-object --no-filters --stdin-paths | paste -d' ' - <(find . -type f -printf '%P\n' | LC_ALL=C sort)) >"$scratch/source.blobs"
diff <(git -C "$repo" ls-tree -r "$head" | awk '{ print $3 " " $4 }' | LC_ALL=C sort -k2) "$scratch/source.blobs" >/dev/null ||
  fail "$source_tarball does not hold the files of $head"

# The README: what it names is held; its table's tools are the ones it names.
while read -r path; do
  [ -e "$path" ] || [ -e "$scratch/source/sample-constructs-$version-source/$path" ] ||
    fail "README.md names $path, which neither the archive nor its source tarball holds"
done < <(grep -oE '`[A-Za-z0-9_.-]+/[A-Za-z0-9_./-]*`' README.md | tr -d '`' | grep -vE 'NAME|TOOLCHAIN|LISTS_DIR' | sort -u)
mapfile -t lists < <(awk -F' *\\| *' '/^\| tool.s list \|/ { inside = 1; next } inside && /^\|---/ { next }
  inside && /^\|/ { print $2; next } inside { exit }' README.md | sort -u)
mapfile -t measured < <(sed -n 's/^- \([a-z-]*\): `.*`$/\1/p' README.md)
for list in "${lists[@]}"; do
  found=0
  for program in "${measured[@]}"; do [[ $list == "$program"-* ]] && found=1; done
  [ "$found" = 1 ] || fail "README.md's table has $list, but names no version of its tool"
done
for program in "${measured[@]}"; do
  printf '%s\n' "${lists[@]}" | grep -q "^$program-" || fail "README.md names $program's version, but its table has no list of it"
done
for toolchain in "${toolchains[@]}"; do
  entries=$(readelf --debug-dump=frames "$toolchain/sample-i386-static" | grep -c ' FDE ' | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')
  grep -q "^| \`sample-i386-static\` | .*$entries" README.md ||
    fail "README.md does not give $toolchain's sample-i386-static its $entries call-frame entries"
done

exit "$failed"
