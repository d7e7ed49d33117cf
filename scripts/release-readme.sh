#!/usr/bin/env bash
# release-readme.sh SOURCE_DIR VERSION COMMIT BASELINES TOOLCHAIN...: prints
# the release archive's README for tool authors: what the archive holds, then
# the project README's own words on what each file poses and how common tools
# do on them (its sections, copied, so that the two never disagree), with the
# table of the latter replaced by BASELINES, bench/baselines.sh's table of
# this very corpus.
set -euo pipefail
src=$1
version=$2
commit=$3
baselines=$4
shift 4
grep -q '^| tool.s list |' "$baselines" || { echo "release-readme.sh: $baselines is no table of baselines" >&2; exit 1; }
readme=$src/README.md

# section HEADING: the README's lines from HEADING to the next heading.
section() {
  awk -v heading="$1" '
    $0 == heading { inside = 1; print; next }
    inside && /^#+ / { exit }
    inside { print }' "$readme"
}

cat <<EOF
# Sample constructs $version

A tiny program whose functions each show one construct that disassemblers,
decompilers and function-boundary detectors find hard, as four ELF
executables for Linux on i386 and x86-64, built by each toolchain below from
commit $commit, with their ground truth. Cite the version: a new version is
made whenever a file's bytes or a manifest's meaning change (CHANGELOG.md).

## What is here

- \`TOOLCHAIN/NAME\`: the deliverables, and for a stripped one
  \`NAME.unstripped\`, its twin: the same link with its symbol table.
- \`TOOLCHAIN/NAME.truth.json\`: the manifest, the ground truth of NAME
  (functions, instructions, blocks, jump tables, transfers, data in code...).
- \`TOOLCHAIN/toolchain.txt\`: the Debian packages and the versions that built them.
- \`TOOLCHAIN/NAME.relink/\` for a static file: its own object files,
  \`relink.sh\` (the link line) and the C library's licence texts.
- \`index.json\`: every file with its toolchain, deliverable, hash and manifest;
  \`SHA256SUMS\`: \`sha256sum -c SHA256SUMS\` checks them all.
- \`docs/\`: the call graph and the switch's blocks, drawn.

Toolchains:

EOF
for toolchain in "$@"; do echo "- \`$toolchain\`"; done
echo
section "## For tool authors"
cat <<'EOF'
## Scoring a tool

The tool `groundtruth` is built from the project's source at the commit
above (`./build.sh` leaves it as `dist/bin/groundtruth`). Export what your
tool found as text lists, one address (or range) a line, and run

    groundtruth score FILE [--symbols TWIN] --starts LIST

or `groundtruth score FOLDER --lists LISTS_FOLDER` for every file of one
toolchain folder at once (lists named `NAME.CATEGORY`). Given this folder,
`groundtruth score sample-constructs-VERSION --lists LISTS_FOLDER` scores
the whole corpus, the lists of each toolchain in `LISTS_FOLDER/TOOLCHAIN/`,
and prints one table, toolchain by toolchain (`--csv` and `--json` alike),
after it has held each file to its hash in `SHA256SUMS` and `index.json`
and each toolchain folder's name, `toolchain.txt` and index to the compiler
its files record; `groundtruth score --help` lists every category.

EOF
# The section's words, with this corpus's table where the README has its own.
section "### How common tools do on these files" | sed '1s/^### /## /' |
  awk -v table="$baselines" '
    /^\|/ { if (!done) { while ((getline row < table) > 0) print row; done = 1 } next }
    { print }'
cat <<'EOF'
## Licence

MIT (LICENSE), except what the static files hold of the C library: it is
under the GNU Lesser General Public License 2.1 or later with exceptions
(`NAME.relink/libc6-copyright`, `NAME.relink/LGPL-2.1`). Whoever hands out a
static file must let its receiver relink it with another build of the
library: pass its `NAME.relink/` folder on with it.
EOF
