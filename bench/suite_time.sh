#!/usr/bin/env bash
# bench/suite_time.sh [CPUS]: the wall time of ./test.sh on the processors
# CPUS (default 0,1: two, as a small CI machine has), in a fresh build folder
# (a clean ./build.sh first, on the same processors, and not counted) and
# then warm (./test.sh once more, nothing changed), with the machine's load
# average before each run, the ten slowest tests of the fresh run, and how
# many processors the machine has. A measurement, not a test: it writes only
# a temporary folder (KEEP=1 keeps it). The suite's goal is 90 s on two
# processors; the figure says how far from it this machine is.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
work=$(mktemp -d "${TMPDIR:-/tmp}/suite-time.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export BUILD_DIR=$work/build DIST_DIR=$work/dist
# KEEP is this script's; the tests' scripts have a KEEP of their own.
unset KEEP

TIMEFORMAT='%R %U %S'
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "machine: $(nproc --all) processors, ./test.sh on processors $cpus ($(taskset -c "$cpus" nproc) of them)"
echo "load before the clean build: $(load)"
(cd "$repo" && taskset -c "$cpus" ./build.sh) >"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "./build.sh failed" >&2; exit 1; }
for run in fresh warm; do
  echo "load before the $run ./test.sh: $(load)"
  status=passed
  # Wall, user and system seconds of the run and every process it started.
  { time { (cd "$repo" && taskset -c "$cpus" ./test.sh) >"$work/$run.log" 2>&1 || status=FAILED; }; } 2>"$work/$run.time"
  read -r seconds user system <"$work/$run.time"
  echo "$run ./test.sh: $seconds s (suite $status), goal 90 s; processors busy" \
    "$(awk -v w="$seconds" -v u="$user" -v s="$system" -v n="$(taskset -c "$cpus" nproc)" 'BEGIN { printf "%.0f%%", 100 * (u + s) / (w * n) }')" \
    "($user s user, $system s system); load after: $(load)"
  if [ "$status" = FAILED ]; then
    sed -n '/The following tests FAILED/,$p' "$work/$run.log" | head -20
    tail -5 "$work/$run.log"
  fi
  if [ "$run" = fresh ]; then
    echo "the ten slowest tests of the fresh run:"
    sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$work/$run.log" |
      sort -rn | head -10 | awk '{ printf "  %7.2f s  %s\n", $1, $2 }'
  fi
done
