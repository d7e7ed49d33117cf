#!/usr/bin/env bash
# bench/compiler_ratio.sh [RUNS] [CLANG CLANG++]: times building the
# deliverables and twins alone (the CMake target deliverables, the tool and
# the tests left out) with GCC and with clang (default clang and clang++),
# each configured once in a temporary folder and then built from clean RUNS
# times (default 5), and prints each compiler's median wall time and
# clang's over GCC's. A measurement, not a test: nothing outside the
# temporary folder is written. KEEP=1 keeps it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
clang_cc=${2:-clang}
clang_cxx=${3:-clang++}
work=$(mktemp -d "${TMPDIR:-/tmp}/compiler-ratio.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
# median_build CC CXX: the median of RUNS clean builds of the deliverables.
median_build() {
  local dir=$work/$1 t0 t1 i times=()
  CC=$1 CXX=$2 "$repo/scripts/configure.sh" default "$dir" -DBUILD_TESTING=OFF
  for ((i = 0; i < runs; i++)); do
    cmake --build "$dir" --target clean >/dev/null
    t0=$(now)
    cmake --build "$dir" --target deliverables -j"$(nproc)" >"$work/build.log" 2>&1 ||
      { tail -20 "$work/build.log" >&2; echo "compiler_ratio.sh: the build with $1 failed" >&2; exit 1; }
    t1=$(now)
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
gcc_time=$(median_build gcc g++)
clang_time=$(median_build "$clang_cc" "$clang_cxx")
echo "deliverables from clean, median of $runs on $(nproc) processors:"
echo "  gcc:          $gcc_time s"
echo "  $clang_cc: $clang_time s"
awk -v g="$gcc_time" -v c="$clang_time" 'BEGIN { printf "  %s / gcc: %.2f\n", "'"$clang_cc"'", c / g }'
