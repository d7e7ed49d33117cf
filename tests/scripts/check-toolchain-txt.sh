#!/usr/bin/env bash
# check-toolchain-txt.sh REPO
#
# scripts/toolchain-txt.sh reads every field of a toolchain folder's
# toolchain.txt: a GCC folder's and a clang folder's, one with a line added
# after the two (as a root's stand-in makes it differ), and this machine's
# as scripts/gather-toolchain.sh writes it (toolchain.sh, toolchain.sh
# --versions), so that the reader keeps the writer's form. A versions line of
# another form, a missing file or line, and an unknown field are refused.
# Prints FAIL lines; exits 1 on any.
set -euo pipefail
repo=$1
reader=$repo/scripts/toolchain-txt.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/toolchain-txt.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

folder() {  # folder NAME LINE...: a toolchain folder whose toolchain.txt holds the lines
  mkdir -p "$work/$1"
  printf '%s\n' "${@:2}" >"$work/$1/toolchain.txt"
}
expect() {  # expect FOLDER FIELD VALUE
  local actual
  actual=$("$reader" "$work/$1" "$2") || { fail "$1 $2: toolchain-txt.sh failed"; return; }
  [ "$actual" = "$3" ] || fail "$1 $2: \"$actual\", not \"$3\""
}
refused() {  # refused FOLDER FIELD STATUS
  local status=0 out
  out=$("$reader" "$work/$1" "$2" 2>/dev/null) || status=$?
  [ "$status" -eq "$3" ] && [ -z "$out" ] || fail "$1 $2: status $status, printed \"$out\", not refused with $3"
}

gcc_packages="gcc-12 12.2.0-14+deb12u1, binutils 2.40-2, libc6-dev 2.36-9+deb12u15, libc6-dev-i386 2.36-9+deb12u15"
folder gcc "$gcc_packages" "GCC 12.2.0, binutils 2.40, glibc 2.36"
expect gcc packages "$gcc_packages"
expect gcc versions "GCC 12.2.0, binutils 2.40, glibc 2.36"
expect gcc compiler "GCC 12.2.0"
expect gcc family GCC
expect gcc binutils 2.40
expect gcc glibc 2.36

folder clang "clang-21 1:21.1.8-14, libgcc-16-dev 16.2.0-4, binutils 2.47.50.20261021-1, libc6-dev 2.43-7" \
  "clang 21.1.8, binutils 2.47.50, glibc 2.43" "another libc6-dev revision"
expect clang compiler "clang 21.1.8"
expect clang family clang
expect clang binutils 2.47.50
expect clang glibc 2.43
expect clang versions "clang 21.1.8, binutils 2.47.50, glibc 2.43"

# This machine's, written as gather-toolchain.sh writes it.
folder here "$("$repo/scripts/toolchain.sh")" "$("$repo/scripts/toolchain.sh" --versions)"
family=$("$reader" "$work/here" family) || fail "this machine's toolchain.txt gives no family"
case $family in GCC | clang) ;; *) fail "this machine's family is \"$family\"" ;; esac
compiler=$("$reader" "$work/here" compiler) || true
[[ $compiler == "$family "?* ]] || fail "this machine's compiler is \"$compiler\""

folder odd "$gcc_packages" "gcc 12.2.0 with binutils 2.40"
expect odd packages "$gcc_packages"
expect odd versions "gcc 12.2.0 with binutils 2.40"
for field in compiler family binutils glibc; do refused odd "$field" 1; done
folder short "$gcc_packages"
refused short versions 1
refused short family 1
refused none packages 1
refused gcc vendor 2

[ "$failed" -eq 0 ] && echo "ok: toolchain-txt.sh reads every field and refuses what is not its form"
exit "$failed"
