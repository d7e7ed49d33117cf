#!/usr/bin/env bash
# manifest-matches.sh WRITTEN SHIPPED OWN_FAMILY: whether SHIPPED, a
# manifest as a toolchain folder holds it (its own build's), is what a tool
# wrote of the same file, WRITTEN. OWN_FAMILY is yes when the file is of the
# compiler family the writing tool was built with, no when of the other.
#
# Every member of a manifest but recorded_by_build is read from the file, so
# any build's tool writes it alike; recorded_by_build is the build's own
# record of its settings, which a tool carries only for its own family. So:
# yes: WRITTEN and SHIPPED are the same bytes;
# no:  WRITTEN holds no recorded_by_build, SHIPPED holds one, and SHIPPED
#      without that member is WRITTEN, byte for byte.
# Prints the one line that says what differs and exits 1 when they do not match.
set -euo pipefail
written=$1
shipped=$2
own_family=$3
# The member as the tool prints it: two spaces in, never the last member.
member='^  "recorded_by_build": \{$'
has_record() { grep -qE "$member" "$1"; }
without_record() { awk -v member="$member" '$0 ~ member { skip = 1; next } skip { if ($0 ~ /^  \},$/) skip = 0; next } 1' "$1"; }
case $own_family in
  yes)
    cmp -s "$written" "$shipped" || { echo "$shipped is not what the tool writes of its file"; exit 1; } ;;
  no)
    ! has_record "$written" || { echo "the tool wrote a recorded_by_build of its own build into a manifest of the other compiler family's file"; exit 1; }
    has_record "$shipped" || { echo "$shipped holds no recorded_by_build of the build that made its file"; exit 1; }
    without_record "$shipped" | cmp -s - "$written" ||
      { echo "$shipped, but for its recorded_by_build, is not what the tool writes of its file"; exit 1; } ;;
  *) echo "usage: manifest-matches.sh WRITTEN SHIPPED yes|no" >&2; exit 2 ;;
esac
