#!/usr/bin/env bash
# deliverables.sh [--twins] [COLUMN=VALUE...]: prints the names of the
# deliverables in variants/deliverables.tsv, one a line, in table order, for
# scripts that must not write them out. COLUMN=VALUE keeps the rows with that
# value (columns: name processor linking symbols variant); --twins also
# prints NAME.unstripped after each stripped deliverable.
set -euo pipefail
twins=0
filters=()
for arg in "$@"; do
  case $arg in
    --twins) twins=1 ;;
    name=* | processor=* | linking=* | symbols=* | variant=*) filters+=("$arg") ;;
    *) echo "deliverables.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
awk -v twins="$twins" -v filters="${filters[*]:-}" '
  BEGIN {
    split("name processor linking symbols variant", names, " ")
    for (i in names) column[names[i]] = i
    n = split(filters, f, " ")
    for (i = 1; i <= n; i++) { split(f[i], kv, "="); want[column[kv[1]]] = kv[2] }
  }
  /^[ \t]*(#|$)/ { next }
  NF != 5 { print "deliverables.tsv: a row needs five fields: " $0 > "/dev/stderr"; exit 1 }
  {
    for (c in want) if ($c != want[c]) next
    print $1
    if (twins && $4 == "stripped") print $1 ".unstripped"
  }' "$(dirname "$0")/deliverables.tsv"
