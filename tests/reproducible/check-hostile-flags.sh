#!/usr/bin/env bash
# check-hostile-flags.sh SOURCE_DIR DELIVERABLE_DIR
#
# Builds the deliverables of SOURCE_DIR once more as a toolchain that sets
# the opposite of every option the build pins would: through wrappers of the
# compilers CC and CXX name (gcc and g++ when unset) that put those opposites first on each of the deliverables'
# command lines, as defaults (derived from variants/shape_flags.cmake by
# hostile-options.cmake, so that a newly pinned option is injected too), and
# with CFLAGS, CXXFLAGS and LDFLAGS (and the build type's flags) full of
# other settings. The deliverables and twins must come out byte for byte as
# in DELIVERABLE_DIR, the normal build's: the pinned options say everything,
# whatever the toolchain's defaults, and a pin left out shows as a difference.
set -euo pipefail
src=$(cd "$1" && pwd)
reference=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/hostile-flags.XXXXXX")
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT

# The compilers CC and CXX name (gcc and g++ when unset), and their family's pins.
real_cc=$(command -v "${CC:-gcc}")
real_cxx=$(command -v "${CXX:-g++}")
if "$real_cxx" --version | head -n 1 | grep -q 'clang version'; then family=clang; else family=gcc; fi
version=$("$real_cxx" -dumpversion)
# "WHEN<TAB>PINNED<TAB>OPPOSITE" lines, or "WHEN<TAB>PINNED<TAB>none<TAB>REASON".
if ! cmake -DSOURCE_DIR="$src" -DSAMPLE_COMPILER_FAMILY="$family" -DCMAKE_CXX_COMPILER_VERSION="$version" \
    -P "$here/hostile-options.cmake" >"$work/opposites" 2>"$work/opposites.log"; then
  cat "$work/opposites.log"
  echo "FAIL: the pinned options' opposites cannot be derived"
  exit 1
fi
# options_when WHEN: the opposites for those command lines, on one line.
options_when() { awk -F'\t' -v when="$1" '$1 == when && $3 != "none" { printf " %s", $3 }' "$work/opposites"; }
injected=0
while IFS=$'\t' read -r when pinned opposite reason; do
  if [ "$opposite" = none ]; then
    echo "not injected: $pinned: $reason"
  else
    injected=$((injected + 1))
  fi
done <"$work/opposites"
[ "$injected" -gt 0 ] || { echo "FAIL: no opposite of any pinned option"; exit 1; }
sources=$(awk -F'\t' '$1 ~ /^source:/ { sub(/^source:/, "", $1); print $1 }' "$work/opposites" | sort -u)

# The wrappers leave CMake's probes of the compiler alone (they hold no file
# of the sample): those check the compiler, and some opposites (another
# linker, GNU ld's -z options) only make sense where the pins follow them.
mkdir "$work/bin"
for real in "$real_cc" "$real_cxx"; do
  tool=$(basename "$real")
  {
    echo '#!/bin/sh'
    echo "case \" \$* \" in *'/sample/'*) ;; *) exec $real \"\$@\" ;; esac"
    echo "extra='$(options_when always)'"
    echo "case \" \$* \" in *' -m32 '*) extra=\"\$extra$(options_when m32)\" ;; esac"
    echo "case \" \$* \" in *' -m64 '*) extra=\"\$extra$(options_when m64)\" ;; esac"
    echo "case \" \$* \" in *' -static '*) extra=\"\$extra$(options_when static)\" ;;" \
         "*) extra=\"\$extra$(options_when dynamic)\" ;; esac"
    for source in $sources; do
      echo "case \" \$* \" in *'/$source '*) extra=\"\$extra$(options_when "source:$source")\" ;; esac"
    done
    echo "exec $real \$extra \"\$@\""
  } >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
for when in always m32 m64 static dynamic ${sources:+$(printf 'source:%s ' $sources)}; do
  echo "the wrappers add ($when):$(options_when "$when")"
done

hostile='-O0 -g3 -flto -fstack-protector-all -D_FORTIFY_SOURCE=2 -fasynchronous-unwind-tables -mtune=native -falign-functions=64'
echo "CFLAGS and CXXFLAGS: $hostile"
wrapper_cc=$work/bin/$(basename "$real_cc")
wrapper_cxx=$work/bin/$(basename "$real_cxx")
if ! CC=$wrapper_cc CXX=$wrapper_cxx CFLAGS="$hostile" CXXFLAGS="$hostile" \
    LDFLAGS='-pie -Wl,-z,now -Wl,--no-as-needed -Wl,--build-id=uuid -flto' \
    cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_CXX_FLAGS_RELEASE='-O3 -DNDEBUG -funroll-loops' >"$work/log" 2>&1 ||
   ! cmake --build "$work/build" --target deliverables -j"$(nproc)" >>"$work/log" 2>&1; then
  tail -40 "$work/log"
  echo "FAIL: the build with hostile flags failed"
  exit 1
fi
# The wrappers must have been used, or the comparison proves nothing; and a
# linker that ignores an option it does not know (ld warns "-z X ignored")
# would make it prove less than it says.
grep -q "CMAKE_CXX_COMPILER:.*=$wrapper_cxx" "$work/build/CMakeCache.txt" ||
  { echo "FAIL: the build did not use the wrapper $wrapper_cxx"; exit 1; }
if grep -E "warning: .* ignored|unrecognized|unknown (option|argument)" "$work/log" | sort -u | head -5 | grep .; then
  echo "FAIL: the toolchain ignored an injected option (above)"
  exit 1
fi

mapfile -t files < <("$src/variants/deliverables.sh" --twins)
failed=0
for file in "${files[@]}"; do
  if cmp -s "$reference/$file" "$work/build/deliverables/$file"; then
    echo "same:    $file"
  else
    echo "DIFFERS: $file"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "FAIL: hostile compiler defaults or flags reach the deliverables"
  exit 1
fi
echo "ok: ${#files[@]} files identical to the normal build"
