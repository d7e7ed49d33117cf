#!/usr/bin/env bash
# toolchain-txt.sh FOLDER FIELD: one field of FOLDER/toolchain.txt, the file
# scripts/gather-toolchain.sh writes in each toolchain folder: line 1 the
# Debian packages, line 2 the upstream versions
#   GCC 12.2.0, binutils 2.40, glibc 2.36
# ("clang 14.0.6, ..." for clang). FIELD is one of
#   packages   line 1
#   versions   line 2
#   compiler   "GCC 12.2.0"     family    "GCC" or "clang"
#   binutils   "2.40"           glibc     "2.36"
# Lines after the second are not read. Exits 1 when the file lacks the line,
# or a field of line 2 is asked for and the line is not of that form.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: toolchain-txt.sh FOLDER packages|versions|compiler|family|binutils|glibc" >&2; exit 2; }
file=$1/toolchain.txt
field=$2
line() {
  local text
  text=$(sed -n "$1p" "$file") || exit 1
  [ -n "$text" ] || { echo "toolchain-txt.sh: $file has no line $1 ($2)" >&2; exit 1; }
  printf '%s\n' "$text"
}
case $field in
  packages) line 1 packages; exit 0 ;;
  versions) line 2 versions; exit 0 ;;
  compiler | family | binutils | glibc) ;;
  *) echo "toolchain-txt.sh: no field $field (packages, versions, compiler, family, binutils, glibc)" >&2; exit 2 ;;
esac
versions=$(line 2 versions)
pattern='^((GCC|clang) [^,]+), binutils ([^,]+), glibc (.+)$'
[[ $versions =~ $pattern ]] ||
  { echo "toolchain-txt.sh: $file line 2 is not \"COMPILER VERSION, binutils VERSION, glibc VERSION\": $versions" >&2; exit 1; }
case $field in
  compiler) echo "${BASH_REMATCH[1]}" ;;
  family) echo "${BASH_REMATCH[2]}" ;;
  binutils) echo "${BASH_REMATCH[3]}" ;;
  glibc) echo "${BASH_REMATCH[4]}" ;;
esac
