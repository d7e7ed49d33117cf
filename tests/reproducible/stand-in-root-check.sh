#!/usr/bin/env bash
# stand-in-root-check.sh RELEASE: plays scripts/check-on-debian.sh's part for
# scripts/release.sh (RELEASE_ROOT_CHECK), with GATHER_INTO=DIR, as
# check-release-roots.sh sets it up: STAND_IN_ROOTS says, per release, what
# that release's root did ("bookworm=same trixie=skip ..."), and
# STAND_IN_TOOLCHAIN is a toolchain folder as gather-toolchain.sh leaves it,
# this machine's. What a root did:
#   same            built this machine's toolchain, the same files
#   other-bytes     built a toolchain of this machine's name, one file changed
#   other-manifest  built a toolchain of another name whose files are this
#                   machine's, one manifest changed
#   fail            its build failed (exit 1)
#   skip            its root cannot be made here (exit 77)
set -euo pipefail
release=${1:?usage: stand-in-root-check.sh RELEASE}
mine=${STAND_IN_TOOLCHAIN:?}
name=$(basename "$mine")
what=
for entry in ${STAND_IN_ROOTS:?}; do
  [ "${entry%%=*}" = "$release" ] && what=${entry#*=}
done
case $what in
  same | other-bytes) copy=$GATHER_INTO/$name ;;
  other-manifest) copy=$GATHER_INTO/$name+another ;;
  fail) echo "VERDICT: Debian $release FAILED (a stand-in)"; exit 1 ;;
  skip) echo "SKIPPED: check on Debian $release: a stand-in" >&2; exit 77 ;;
  *) echo "stand-in-root-check.sh: STAND_IN_ROOTS says nothing of $release" >&2; exit 2 ;;
esac
mkdir -p "$GATHER_INTO"
cp -a "$mine" "$copy"
# The first manifest by name.
manifest=$copy/$(cd "$copy" && ls -- *.truth.json | head -n 1)
case $what in
  other-bytes) printf 'another libc6-dev revision\n' >>"$copy/toolchain.txt" ;;
  other-manifest) sed -i '0,/"sha256"/s/"sha256": *"[0-9a-f]/&0/' "$manifest" ;;
esac
echo "VERDICT: Debian $release passed (a stand-in, $what): gathered into $GATHER_INTO"
