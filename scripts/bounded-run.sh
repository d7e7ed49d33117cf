#!/usr/bin/env bash
# bounded-run.sh SECONDS BYTES OUT [--errors ERR] COMMAND...: runs COMMAND
# (standard input passed on) with its standard output and standard error into
# the file OUT, or its standard error into ERR when given, stopped after
# SECONDS or once it has written more than BYTES (to either file). It exits
# with COMMAND's status; at a limit it keeps the first BYTES, says on
# standard error which limit stopped COMMAND, and exits 125. The scripts that
# run a deliverable or the tool capture its output so, never with a bare
# $(...), where an endless writer would grow until the disk or memory ends.
set -uo pipefail
usage() { echo "usage: bounded-run.sh SECONDS BYTES OUT [--errors ERR] COMMAND..." >&2; exit 2; }
[ $# -ge 4 ] || usage
seconds=$1 bytes=$2 out=$3
shift 3
err=
if [ "$1" = --errors ]; then
  [ $# -ge 3 ] || usage
  err=$2
  shift 2
fi
started=$SECONDS
# timeout ends COMMAND's whole process group at the time limit; head ends
# the pipe one byte past the size limit, and COMMAND with its next write.
if [ -n "$err" ]; then
  exec 3> >(head -c "$((bytes + 1))" >"$err")
  errors_pid=$!
  timeout --kill-after=5 "$seconds" "$@" 2>&3 | head -c "$((bytes + 1))" >"$out"
  status=${PIPESTATUS[0]}
  exec 3>&-
  wait "$errors_pid"
else
  timeout --kill-after=5 "$seconds" "$@" 2>&1 | head -c "$((bytes + 1))" >"$out"
  status=${PIPESTATUS[0]}
fi

for file in "$out" ${err:+"$err"}; do
  if [ "$(stat -c %s "$file")" -gt "$bytes" ]; then
    truncate -s "$bytes" "$file"
    echo "bounded-run.sh: $1: wrote more than $bytes bytes; stopped" >&2
    exit 125
  fi
done
# 124: stopped by timeout's TERM; 137: by its KILL, --kill-after later.
if [ "$status" -eq 124 ] || { [ "$status" -eq 137 ] && [ $((SECONDS - started)) -ge "$seconds" ]; }; then
  echo "bounded-run.sh: $1: ran past its time limit of $seconds s; stopped" >&2
  exit 125
fi
exit "$status"
