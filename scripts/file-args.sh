#!/usr/bin/env bash
# file-args.sh DIR NAME: the arguments that give groundtruth's verbs the
# deliverable NAME as it lies in DIR, one a line: DIR/NAME, then, for a
# deliverable the table (variants/deliverables.tsv) lists as stripped,
# --symbols and DIR/NAME.unstripped, its twin. The table decides, not what
# DIR holds: a stripped deliverable whose twin is missing fails the verb,
# never runs alone. Exits 2 for a NAME the table does not list.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: file-args.sh DIR NAME" >&2; exit 2; }
dir=$1
name=$2
# NAME, and NAME.unstripped after it when the table gives it a twin.
files=$("$(dirname "$0")/../variants/deliverables.sh" --twins name="$name")
[ -n "$files" ] || { echo "file-args.sh: variants/deliverables.tsv lists no deliverable $name" >&2; exit 2; }
printf '%s\n' "$dir/$name"
if [ "$files" != "$name" ]; then printf '%s\n' --symbols "$dir/$name.unstripped"; fi
