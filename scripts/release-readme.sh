#!/usr/bin/env bash
# release-readme.sh SOURCE_DIR CORPUS_DIR VERSION COMMIT BASELINES TOOLCHAIN...:
# prints the release archive's README for tool authors. It names only what
# the archive holds, and every figure in it is computed from CORPUS_DIR's
# files (one per toolchain where they differ); BASELINES is
# bench/baselines.sh's table of this very corpus, and the versions of the
# tools that made its lists are those bench/baselines.sh --versions names.
set -euo pipefail
src=$1
corpus=$2
version=$3
commit=$4
baselines=$5
shift 5
toolchains=("$@")
grep -q '^| tool.s list |' "$baselines" || { echo "release-readme.sh: $baselines is no table of baselines" >&2; exit 1; }
top=sample-constructs-$version

# A count with thousands separated by commas.
thousands() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
# Figures of one deliverable of a toolchain's folder.
frame_entries() { readelf --debug-dump=frames "$corpus/$2/$1" | grep -c ' FDE ' | thousands; }
functions() { jq '.functions | length' "$corpus/$2/$1.truth.json"; }
program_frame_entries() {
  jq '[.functions[] | select(.fde != null)] | length | if . == 0 then "none" else tostring end' -r "$corpus/$2/$1.truth.json"
}
zeros_before_number() {
  jq '.number.address as $a | [.fill[] | select(.kind == "zero" and .end == $a) | .end - .start] | add // 0' \
    "$corpus/$2/$1.truth.json"
}
# figure FUNCTION DELIVERABLE: the figure, once when every toolchain gives
# it, else each toolchain's ("1,037 in gcc-12...; 1,081 in gcc-14...").
figure() {
  local toolchain values=() out=""
  for toolchain in "${toolchains[@]}"; do values+=("$("$1" "$2" "$toolchain")"); done
  if [ "$(printf '%s\n' "${values[@]}" | sort -u | wc -l)" -eq 1 ]; then echo "${values[0]}"; return; fi
  for i in "${!toolchains[@]}"; do out+="${out:+; }${values[i]} in \`${toolchains[i]}\`"; done
  echo "$out"
}

cat <<EOF
# Sample constructs $version

A tiny program whose functions each show one construct that disassemblers,
decompilers and function-boundary detectors find hard, as four ELF
executables for Linux on i386 and x86-64, built by each toolchain below from
commit $commit, with their ground truth and the tool that scores a tool's
findings against it. Cite the version: a new version is made whenever a
file's bytes or a manifest's meaning change (CHANGELOG.md).

## What is here

- \`TOOLCHAIN/NAME\`: the deliverables, and for a stripped one
  \`NAME.unstripped\`, its twin: the same link with its symbol table.
- \`TOOLCHAIN/NAME.truth.json\`: the manifest, the ground truth of NAME
  (functions, instructions, blocks, jump tables, transfers, data in code...).
- \`TOOLCHAIN/toolchain.txt\`: the Debian packages and the versions that built them.
- \`TOOLCHAIN/NAME.relink/\` for a static file: its own object files,
  \`relink.sh\` (the link line) and the C library's licence texts.
- \`bin/groundtruth\`: the tool that checks, describes and scores these
  files, for x86-64 Linux, linked statically: it needs no library installed.
  \`bin/groundtruth.relink/\` holds its own object files and \`relink.sh\`,
  its link line; \`bin/groundtruth.licences/\` the licences of what it holds.
- \`$top-source.tar.xz\`: the project's source at commit $commit, from
  which the deliverables and the tool are built (\`./build.sh\` in it, on
  Debian 12 or 13); the scripts this README names are in it.
- \`docs/score-lists.md\`: the lists \`groundtruth score\` reads, category by
  category, and what its reports hold.
- \`docs/manifest.md\`: every field of the manifests (the README.md it cites
  is the project's, in the source tarball).
- \`docs/call-graph.png\`, \`docs/switch-blocks.png\`: the call graph and the
  switch's blocks, drawn.
- \`index.json\`: every file of the toolchains' folders with its toolchain,
  deliverable, hash and manifest; \`SHA256SUMS\`: \`sha256sum -c SHA256SUMS\`
  checks them, the tool and the source tarball.
- \`LICENSE\`, \`CHANGELOG.md\`.

## Toolchains

| folder | compiler, binutils and C library | Debian packages |
|---|---|---|
EOF
for toolchain in "${toolchains[@]}"; do
  versions=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" versions)
  packages=$("$src/scripts/toolchain-txt.sh" "$corpus/$toolchain" packages)
  echo "| \`$toolchain\` | $versions | $packages |"
done
cat <<EOF

Each folder's files and their SHA-256 are in \`SHA256SUMS\` and \`index.json\`.

## For tool authors

Each deliverable poses the constructs under different conditions:

| file | use it to test |
|---|---|
| \`sample-i386-dynamic\` | the constructs in their smallest setting: symbols kept, 32-bit code; the place to look first. Call-frame entries: $(figure frame_entries sample-i386-dynamic), covering $(figure program_frame_entries sample-i386-dynamic) of the program's $(figure functions sample-i386-dynamic) functions |
| \`sample-i386-static\` | the same program among the C library's code, symbols kept: its symbol table gives every boundary. Call-frame entries: $(figure frame_entries sample-i386-static), covering $(figure program_frame_entries sample-i386-static) of the program's functions |
| \`sample-x86_64-dynamic\` | a stripped file: only the call-frame entries and the code delimit the $(figure functions sample-x86_64-dynamic) functions, and nothing marks \`number\`. Call-frame entries: $(figure frame_entries sample-x86_64-dynamic), $(figure program_frame_entries sample-x86_64-dynamic) of them the program's |
| \`sample-x86_64-reduced-static\` | stripped and static: the $(figure functions sample-x86_64-reduced-static) functions of the reduced variant among the C library's, with $(figure zeros_before_number sample-x86_64-reduced-static) zero bytes before \`number\`. Call-frame entries: $(figure frame_entries sample-x86_64-reduced-static) |

## How GCC's and clang's code differ

EOF
# The project README's table, so that one text says it (its source is in
# the source tarball).
section=$(awk '/^### How the two compilers. code differs$/ { inside = 1; next } inside && /^#/ { exit } inside' "$src/README.md")
grep -q '^| construct | GCC | clang |$' <<<"$section" ||
  { echo "release-readme.sh: $src/README.md has no table of how the two compilers' code differs" >&2; exit 1; }
sed -e '1{/^$/d}' <<<"$section"
cat <<EOF

## Checking and scoring

    bin/groundtruth check TOOLCHAIN/NAME [--symbols TOOLCHAIN/NAME.unstripped]

prints one line per property the file promises, \`ok\` or \`FAIL\` with what
was found; \`bin/groundtruth describe\` with the same arguments prints its
manifest, the file's \`NAME.truth.json\` byte for byte (a stripped file
given its twin). Export what your
tool found as text lists, one item a line, and run

    bin/groundtruth score TOOLCHAIN/NAME [--symbols TOOLCHAIN/NAME.unstripped] --starts LIST [--ranges LIST ...]

for one file, or, for the whole corpus at once,

    bin/groundtruth score . --lists LISTS_DIR

from this folder, with the lists in \`LISTS_DIR/TOOLCHAIN/NAME.CATEGORY\`:
one table, toolchain by toolchain (\`--csv\` and \`--json\` alike), after
each file has been held to its hash in \`SHA256SUMS\` and \`index.json\`, and
each toolchain folder's name, \`toolchain.txt\` and index to the compiler its
files record; a list that is not scored is named in a warning saying why.
[docs/score-lists.md](docs/score-lists.md) gives every category's line
syntax, what it is scored against, the scopes, the block convention (calls
do not end blocks) and what the reports hold; \`bin/groundtruth help\` lists
the verbs with their usage.

## How common tools do on these files

The F1 of lists made from common tools' output on each deliverable of this
corpus (the lists made from the deliverable alone, the stripped ones scored
with their twins), scored by \`bin/groundtruth score . --lists\` in every
category the list gives, starts and ranges in both scopes; \`-\` where the
tool gives no list. They were made by \`bench/baselines.sh\` of the source
tarball, on the machine that made this archive.

EOF
cat "$baselines"
echo
# What each list of the table is, for the lists it has.
mapfile -t lists < <(awk -F' *\\| *' '/^\| tool.s list \|/ || /^\|---/ { next } /^\|/ { print $2 }' "$baselines" | uniq)
for list in "${lists[@]}"; do
  case $list in
    readelf-frames) what="the call-frame entries' starts and ranges (\`readelf --debug-dump=frames\`)" ;;
    readelf-symbols) what="the \`FUNC\` and \`IFUNC\` symbols of executable sections in \`readelf -sW\` (none on a stripped file)" ;;
    objdump-call-targets) what="the direct call targets in \`objdump -d\`" ;;
    objdump-linear-sweep) what="every address \`objdump -d\` decodes" ;;
    objdump-cfg) what="a naive block reading of \`objdump -d\` (\`bench/objdump_cfg.awk\` of the source tarball): block starts and control-flow edges; it reads no jump table, so switch cases are missed" ;;
    objdump-named-edges) what="the calls and jumps to a named function's start in \`objdump -d\`" ;;
    llvm-objdump-linear-sweep) what="every address \`llvm-objdump -d\` decodes" ;;
    gdb-functions) what="the addresses of gdb's \`info functions\` (symbols and PLT entries)" ;;
    eu-readelf-symbols) what="the \`FUNC\` symbols of \`eu-readelf -s\`" ;;
    lldb-symbols) what="the code symbols of lldb's \`image dump symtab\` (on a stripped file made from the call frames and the entry)" ;;
    *) echo "release-readme.sh: the table of baselines has a list $list this README does not describe" >&2; exit 1 ;;
  esac
  echo "- \`$list\`: $what."
done
echo
echo "Measured with (the first line of each tool's \`--version\`):"
echo
# Each tool that made a list of the table: its lists' names begin with its own.
while IFS= read -r line; do
  program=${line%%: *}
  for list in "${lists[@]}"; do
    if [[ $list == "$program"-* ]]; then echo "- $program: \`${line#*: }\`"; break; fi
  done
done < <("$src/bench/baselines.sh" --versions)
cat <<'EOF'

## Licence

MIT (LICENSE), except what the static files hold of the C library: it is
under the GNU Lesser General Public License 2.1 or later with exceptions
(`NAME.relink/libc6-copyright`, `NAME.relink/LGPL-2.1`). Whoever hands out a
static file must let its receiver relink it with another build of the
library: pass its `NAME.relink/` folder on with it.

`bin/groundtruth` holds, besides the project's own code (MIT), the static
libraries it is linked with: the C and C++ libraries, libelf and libdw
(elfutils), capstone, libcrypto (OpenSSL), zlib, bzip2 and xz.
`bin/groundtruth.licences/` holds each one's Debian copyright file with the
licence texts they name, and `packages.txt`, each package with its version
and its Debian source package, the source it was built from (`apt-get
source SOURCE=VERSION`, or snapshot.debian.org/package/SOURCE/VERSION/). libelf and libdw are under
the GNU Lesser General Public License 3 or later (or the GPL 2 or later),
the C library under the LGPL 2.1 or later: `bin/groundtruth.relink/` lets
the receiver link the tool again with other builds of them (`sh relink.sh`
in a copy of the folder, on a machine with the libraries' static archives),
and the tool's own source is in the source tarball. Pass `bin/` on whole.
EOF
