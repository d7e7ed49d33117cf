#!/usr/bin/env bash
# release-tool.sh BUILD_DIR OUT_DIR: builds groundtruth linked statically
# (target groundtruth_standalone) in BUILD_DIR and puts into OUT_DIR/bin/:
# - groundtruth: runs on an x86-64 Linux machine with none of its libraries;
# - groundtruth.relink/: its own object files and relink.sh, the link line
#   that makes it again, byte for byte, from them and the static libraries
#   the compiler finds (another build of a library, too);
# - groundtruth.licences/: the Debian copyright file of every package whose
#   files the link took, the licence texts those files name, and
#   packages.txt: each package, its version and its source package.
# Run on the machine that built BUILD_DIR: the packages are its own.
set -euo pipefail
build=$1
out=$2
target=tools/groundtruth/standalone/groundtruth

bin=$out/bin
mkdir -p "$bin"
# The static C library's warnings of the name lookups that need its shared
# objects at run time: libcrypto has such code, groundtruth does not run it.
# Builds in one build folder at once (releases from it, the tests' builds in
# it) take its lock, one at a time.
if ! log=$(flock "$build/.build.lock" cmake --build "$build" --target groundtruth_standalone 2>&1); then
  echo "$log" >&2
  echo "release-tool.sh: the static groundtruth did not link" >&2
  exit 1
fi
relink=$bin/groundtruth.relink
licences=$bin/groundtruth.licences
rm -rf "$relink" "$licences"
mkdir -p "$relink" "$licences"
cp "$build/$target" "$bin/groundtruth"

# Ninja's own link command; in relink.sh every object and archive of the
# build by its bare name beside it, the compiler by its name on PATH, and
# without the linker dependency file newer CMake asks for, which belongs to
# the build tree.
link=$(ninja -C "$build" -t commands "$target" | tail -n 1 | sed -E -e 's/^: && //' -e 's/ +&& :$//' \
  -f "$(dirname "$0")/link-depfile.sed")
[[ $link == *" -static "*" -o $target "* ]] ||
  { echo "release-tool.sh: $build gives no static link line of $target: $link" >&2; exit 1; }
words=()
for word in $link; do
  if [ ${#words[@]} -eq 0 ]; then
    word=$(basename "$word")
  elif [[ $word == -o ]]; then
    :
  elif [[ ${words[-1]} == -o ]]; then
    word=groundtruth
  elif [[ $word =~ \.(o|a)$ && $word != /* ]]; then
    [ ! -e "$relink/$(basename "$word")" ] ||
      { echo "release-tool.sh: two objects of the link are named $(basename "$word")" >&2; exit 1; }
    cp "$build/$word" "$relink/"
    word=$(basename "$word")
  fi
  words+=("$word")
done
{
  echo '#!/bin/sh'
  echo '# Links groundtruth again from its own objects and the static libraries found by the compiler.'
  echo 'set -e'
  echo "${words[*]}"
} >"$relink/relink.sh"
chmod 755 "$relink/relink.sh"

# The files the link took outside the build (ld --trace names each), and a
# C++ header-only library compiled into the objects, by Debian package.
mapfile -t inputs < <(cd "$build" && eval "${link/ -o $target/ -o /dev/null} -Wl,--trace" 2>/dev/null |
  sed 's/(.*//' | grep '^/' | sort -u)
json=$(printf '#include <nlohmann/json.hpp>\n' | c++ -std=c++20 -x c++ -M - | tr ' \\' '\n\n' | grep '/nlohmann/json.hpp$')
[ ${#inputs[@]} -gt 0 ] && [ -n "$json" ] || { echo "release-tool.sh: cannot tell what the link took" >&2; exit 1; }
owners=()
for file in "${inputs[@]}" "$json"; do
  owner=$(dpkg -S "$(realpath -s "$file")" 2>/dev/null || dpkg -S "$(realpath "$file")" 2>/dev/null) ||
    { echo "release-tool.sh: $file, linked into groundtruth, is no Debian package's: its licence is unknown" >&2; exit 1; }
  owners+=("${owner%%:*}")
done
for package in $(printf '%s\n' "${owners[@]}" | sort -u); do
  copyright=/usr/share/doc/$package/copyright
  [ -r "$copyright" ] || { echo "release-tool.sh: $package has no $copyright" >&2; exit 1; }
  cp -L "$copyright" "$licences/$package.copyright"
  dpkg-query -W -f='${Package} ${Version} (source ${source:Package} ${source:Version})\n' "$package" >>"$licences/packages.txt"
done
# The texts the copyright files refer to, "see /usr/share/common-licenses/GPL-3."
for text in $(cat "$licences"/*.copyright | grep -o '/usr/share/common-licenses/[A-Za-z0-9.+_-]*' | sed 's/\.$//' | sort -u); do
  if [ -f "$text" ]; then cp -L "$text" "$licences/"; fi
done
