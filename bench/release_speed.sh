#!/usr/bin/env bash
# bench/release_speed.sh: how long a release takes, and how fast its corpus is
# scored, each against the yardstick it is held to:
#   1. scripts/release.sh (the committed HEAD, every Debian root it builds in,
#      the roots cached beforehand) against three clean ./build.sh runs plus
#      one scripts/check-on-debian.sh run per Debian release the release
#      builds in;
#   2. groundtruth score of a whole list set over the release's corpus (every
#      category, made from the manifests, for every toolchain) and of the
#      linear sweeps objdump makes of every file, against objdump -d of every
#      deliverable and twin in the corpus; medians of ROUNDS runs (default 5).
# With ARCHIVE given, part 1 is left out and part 2 reads that archive.
# A measurement, not a test: it prints figures and the budget each is held
# to, and writes only a temporary folder (and the cached roots).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
archive=${1:-}
rounds=${ROUNDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/release-speed.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The releases scripts/release.sh builds in.
releases=$(sed -n 's/^releases=(\(.*\))$/\1/p' "$repo/scripts/release.sh")
[ -n "$releases" ] || { echo "no releases=(...) line in scripts/release.sh" >&2; exit 1; }

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# median_of COMMAND...: the median wall time of ROUNDS runs, in seconds.
median_of() {
  local i t0
  for ((i = 0; i < rounds; i++)); do
    t0=$(now)
    "$@" >/dev/null
    since "$t0"
    echo
  done | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}

if [ -z "$archive" ]; then
  echo "== The whole release against 3 x ./build.sh + one check-on-debian.sh per release ($releases)"
  for release in $releases; do
    "$repo/scripts/debian-root.sh" "$release" >/dev/null || { echo "no $release root here: no budget to hold to" >&2; exit 1; }
  done
  budget=0
  t0=$(now)
  (cd "$repo" && BUILD_DIR=$work/build DIST_DIR=$work/dist ./build.sh) >"$work/build.log" 2>&1 ||
    { tail -20 "$work/build.log"; exit 1; }
  build=$(since "$t0")
  echo "clean ./build.sh:                $build s"
  budget=$(awk -v b="$build" 'BEGIN { print 3 * b }')
  for release in $releases; do
    t0=$(now)
    WORK_DIR=$work/check "$repo/scripts/check-on-debian.sh" "$release" >"$work/check-$release.log" 2>&1 ||
      { tail -20 "$work/check-$release.log"; exit 1; }
    check=$(since "$t0")
    echo "check-on-debian.sh $release:$(printf '%*s' $((13 - ${#release})) '') $check s"
    budget=$(awk -v b="$budget" -v c="$check" 'BEGIN { print b + c }')
  done
  rm -rf "$work/build" "$work/dist"
  t0=$(now)
  WORK_DIR=$work/release "$repo/scripts/release.sh" "$work/out" >"$work/release.log" 2>&1 ||
    { tail -20 "$work/release.log"; exit 1; }
  release_time=$(since "$t0")
  archive=$(ls "$work"/out/sample-constructs-*.tar.xz)
  echo "scripts/release.sh:              $release_time s, budget $budget s ($(awk -v a="$release_time" -v b="$budget" 'BEGIN { printf "%.2f", a / b }') of it)"
  grep -E '^  (toolchains|LEFT OUT|size|sha256):' "$work/release.log"
  echo
fi

echo "== Scoring the corpus of $(basename "$archive") against objdump -d of its every file (medians of $rounds runs)"
tar -xJf "$archive" -C "$work"
corpus=$(ls -d "$work"/sample-constructs-*/)
corpus=${corpus%/}
tool=${GROUNDTRUTH:-$repo/dist/bin/groundtruth}
[ -x "$tool" ] || { echo "no $tool: run ./build.sh first" >&2; exit 1; }
mapfile -t toolchains < <(jq -r '.files[].toolchain.name' "$corpus/index.json" | LC_ALL=C sort -u)
mapfile -t files < <(jq -r '.files[].path' "$corpus/index.json")

# Every category's list of every deliverable, from its manifest: the list set
# a perfect tool would give.
for toolchain in "${toolchains[@]}"; do
  mkdir -p "$work/lists/$toolchain" "$work/sweeps/$toolchain"
  for manifest in "$corpus/$toolchain"/*.truth.json; do
    name=$(basename "$manifest" .truth.json)
    out=$work/lists/$toolchain/$name
    jq -r '.functions[] | "\(.start)"' "$manifest" >"$out.starts"
    jq -r '.functions[] | "\(.start) \(.end)"' "$manifest" >"$out.ranges"
    jq -r '.instructions[] | "\(.at)"' "$manifest" >"$out.instructions"
    jq -r '.blocks[] | "\(.start) \(.end)"' "$manifest" >"$out.blocks"
    jq -r '.blocks[] | .start as $s | .successors[] | select(.to != null) | "\($s) \(.to)"' "$manifest" >"$out.cfg-edges"
    jq -r '.jump_tables[] | ([.dispatch] + .targets) | map(tostring) | join(" ")' "$manifest" >"$out.jump-tables"
    jq -r '(.functions | map({(.name): .start}) | add) as $at | .transfers[] | select(.kind != "exit-call")
           | "\($at[.from]) \($at[.to])"' "$manifest" >"$out.edges"
    jq -r '.non_returning[] | "\(.start)"' "$manifest" >"$out.non-returning"
    objdump -d --no-show-raw-insn "$corpus/$toolchain/$name" | sed -n 's/^ *\([0-9a-f]*\):\t.*/0x\1/p' \
      >"$work/sweeps/$toolchain/$name.instructions"
  done
done
# The manifests give decimal numbers: --hex is not given.
"$tool" score "$corpus" --lists "$work/lists" --csv >"$work/scores.csv"
if awk -F, 'NR > 1 && $NF != "1.0000"' "$work/scores.csv" | grep -q .; then
  echo "the manifests' own lists do not score 1 everywhere:" >&2
  awk -F, 'NR > 1 && $NF != "1.0000"' "$work/scores.csv" >&2
  exit 1
fi
objdump_all() { for f in "${files[@]}"; do objdump -d "$corpus/$f"; done; }
objdump_time=$(median_of objdump_all)
lists_time=$(median_of "$tool" score "$corpus" --lists "$work/lists")
sweeps_time=$(median_of "$tool" score "$corpus" --lists "$work/sweeps")
ratio() { awk -v a="$1" -v b="$objdump_time" 'BEGIN { printf "%.2f", a / b }'; }
echo "objdump -d of the ${#files[@]} files of ${#toolchains[@]} toolchains: $objdump_time s"
echo "score, every category from the manifests ($(($(wc -l <"$work/scores.csv") - 1)) rows): $lists_time s ($(ratio "$lists_time") of objdump -d)"
echo "score, objdump's linear sweeps of every deliverable ($(cat "$work"/sweeps/*/* | wc -l) addresses): $sweeps_time s ($(ratio "$sweeps_time") of objdump -d)"
