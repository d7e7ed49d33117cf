#!/usr/bin/env bash
# gather-toolchain.sh BUILD_DIR DIST_DIR OUT_DIR: copies one toolchain's
# staged deliverables, twins and manifests (DIST_DIR, as ./build.sh leaves
# it) into OUT_DIR/TOOLCHAIN/, where TOOLCHAIN names the compiler, binutils
# and C library this machine builds with, and prints TOOLCHAIN. For each
# static deliverable it adds what the C library's licence asks of whoever
# hands out a statically linked program, in NAME.relink/: the program's own
# object files, relink.sh (the link line, with the strip of a stripped file)
# and the library's licence texts. OUT_DIR/TOOLCHAIN/toolchain.txt holds the
# Debian packages (line 1) and upstream versions (line 2).
# Runs on this machine and inside a Debian root (scripts/check-on-debian.sh).
set -euo pipefail
build=$1
dist=$2
out=$3
here=$(dirname "$0")
table=$here/../variants/deliverables.sh

# The toolchain is the build's: its C compiler, which drove the links.
CC=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$CC" ] || { echo "gather-toolchain.sh: $build/CMakeCache.txt names no C compiler" >&2; exit 1; }
export CC
packages=$("$here/toolchain.sh")
versions=$("$here/toolchain.sh" --versions)
# "GCC 12.2.0, binutils 2.40, glibc 2.36" (or "clang 14.0.6, ...") and the C
# library's Debian revision, which changes the static files' bytes within
# one release: gcc-12.2.0_binutils-2.40_glibc-2.36-9+deb12u15.
libc_revision=$(dpkg-query -W -f='${Version}' libc6-dev)
name=$(sed -E 's/^(GCC|clang) ([^,]+), binutils ([^,]+), glibc .*/\1-\2_binutils-\3/; s/^GCC-/gcc-/' <<<"$versions")_glibc-$libc_revision
dir=$out/$name
rm -rf "$dir"
mkdir -p "$dir"
printf '%s\n%s\n' "$packages" "$versions" >"$dir/toolchain.txt"

for file in $("$table" --twins); do
  cp "$dist/$file" "$dir/$file"
done
for file in $("$table"); do
  cp "$dist/$file.truth.json" "$dir/$file.truth.json"
done

# The library's licence: Debian's copyright file names the LGPL's text in
# common-licenses; both go with every static file.
copyright=/usr/share/doc/libc6/copyright
lgpl=/usr/share/common-licenses/LGPL-2.1
for text in "$copyright" "$lgpl"; do
  [ -r "$text" ] || { echo "gather-toolchain.sh: the C library's licence text $text is missing" >&2; exit 1; }
done

for file in $("$table" linking=static); do
  target=$file
  if [ -n "$("$table" name="$file" symbols=stripped)" ]; then target=$file.unstripped; fi
  relink=$dir/$file.relink
  mkdir -p "$relink"
  # Ninja's own link command for the target: the objects in link order.
  link=$(ninja -C "$build" -t commands "deliverables/$target" | tail -n 1)
  objects_dir="variants/CMakeFiles/$target.dir/__/sample/"
  grep -qF -- "$objects_dir" <<<"$link" ||
    { echo "gather-toolchain.sh: the link of $target names no object under $objects_dir" >&2; exit 1; }
  for object in $(grep -oE "${objects_dir//./\\.}[^ ]+\.o" <<<"$link"); do
    cp "$build/$object" "$relink/${object#"$objects_dir"}"
  done
  # Run in NAME.relink/: the objects by their bare names, the compiler
  # driver by its name on PATH, the output beside them; without the linker
  # dependency file newer CMake asks for, which belongs to the build tree.
  command=$(sed -E -e 's/^: && //' -e 's/ +&& :$//' -e "s|${objects_dir//./\\.}||g" \
    -f "$(dirname "$0")/link-depfile.sed" \
    -e 's|^/[^ ]*/||' -e 's| -o deliverables/| -o |' <<<"$link")
  {
    echo '#!/bin/sh'
    echo "# Links $file again from its own objects and the C library found by the compiler."
    echo 'set -e'
    echo "$command"
    if [ "$target" != "$file" ]; then echo "strip --strip-all -o $file $target"; fi
  } >"$relink/relink.sh"
  chmod 755 "$relink/relink.sh"
  cp "$copyright" "$relink/libc6-copyright"
  cp "$lgpl" "$relink/LGPL-2.1"
done
echo "$name"
