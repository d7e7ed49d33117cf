#!/usr/bin/env bash
# install-deps.sh GROUP...: makes sure that what each group needs is found the
# way the build looks for it (commands on PATH, pkg-config modules, headers,
# CMake packages, a trivial program that links), whatever installed it.
# Groups: deliverables, tool (what ./build.sh needs), tests (what ./test.sh
# needs besides), fuzz (clang with its sanitizer and libFuzzer runtimes, for
# the replay in ./test.sh and for fuzz/fuzz.sh), release (what
# scripts/release.sh needs besides ./build.sh). When something is
# missing and we are root on a system with apt-get, the Debian packages that
# provide it are installed; otherwise one message says what is missing for
# which group, and it fails.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: install-deps.sh deliverables|tool|tests|fuzz|release..." >&2; exit 2; }
probe_dir=$(mktemp -d "${TMPDIR:-/tmp}/install-deps.XXXXXX")
trap 'rm -rf "$probe_dir"' EXIT

have() { command -v "$1" >/dev/null 2>&1; }
# builds COMPILER LANG SOURCE FLAGS...: the compiler builds SOURCE (printf %b
# escapes) into a program, or an object with -c.
builds() {
  local cc=$1 lang=$2 src=$3
  shift 3
  have "$cc" && printf '%b\n' "$src" | "$cc" -x "$lang" - -o "$probe_dir/a.out" "$@" >/dev/null 2>&1
}
pc() { have pkg-config && pkg-config --exists "$@"; }
# header NAME: the C++ compiler finds the header (preprocessing is enough).
header() { have g++ && printf '#include <%s>\n' "$1" | g++ -std=c++20 -x c++ -E - >/dev/null 2>&1; }
# library NAME: the linker would find libNAME (shared or static).
library() {
  local kind path
  for kind in so a; do
    path=$(g++ -print-file-name="lib$1.$kind" 2>/dev/null) && [ "${path#/}" != "$path" ] && return 0
  done
  return 1
}
c_main='int main(void) { return 0; }'
cxx_main='#include <cstdio>\nint main() { std::printf("%%d", 1); return 0; }'

compilers() { builds gcc c "$c_main" && builds g++ c++ "$cxx_main"; }
# The compilers CC and CXX name, when they are not gcc and g++ (the
# deliverables' default): they link i386 and x86-64 programs too, with GCC's
# start-up files and libraries, which clang uses on Debian. Debian packages
# clang as clang or clang-N, and gcc-N with g++-N.
chosen_cc=${CC:-gcc}
chosen_cxx=${CXX:-g++}
chosen_compilers() {
  builds "$chosen_cc" c "$c_main" -m32 && builds "$chosen_cc" c "$c_main" -m64 -static &&
    builds "$chosen_cxx" c++ "$cxx_main" -m32 -E
}
chosen_packages() {
  local name
  for name in "$chosen_cc" "$chosen_cxx"; do
    name=${name##*/}
    case $name in
      clang++*) echo "clang${name#clang++}" ;;
      g++-*) echo "g++-${name#g++-}" ;;
      *) echo "$name" ;;
    esac
  done | sort -u | tr '\n' ' '
}
binutils() { have objcopy && have strip && have readelf; }
# The i386 deliverables: C start-up and library, dynamic and static, and the
# 32-bit C++ headers the sources include.
multilib() {
  builds gcc c "$c_main" -m32 && builds gcc c "$c_main" -m32 -static && builds g++ c++ "$cxx_main" -m32 -E
}
static64() { builds gcc c "$c_main" -m64 -static; }
build_tools() { have cmake && have ninja; }
elfutils() { pc libelf libdw; }
capstone() { pc capstone; }
json() {
  header nlohmann/json.hpp &&
    (cd "$probe_dir" && cmake --find-package -DNAME=nlohmann_json -DCOMPILER_ID=GNU -DLANGUAGE=CXX -DMODE=EXIST >/dev/null 2>&1)
}
libcrypto() { pc libcrypto; }
# The release's groundtruth links them statically (scripts/release-tool.sh).
# shellcheck disable=SC2046  # one flag a word
static_tool_libraries() {
  pc --static libelf libdw capstone libcrypto &&
    builds g++ c++ "$cxx_main" -static $(pkg-config --static --libs libelf libdw capstone libcrypto)
}
gtest() {
  header gtest/gtest.h && header gmock/gmock.h && library gtest && library gtest_main && library gmock
}
clang_compilers() { have clang && have clang++; }
fuzzer_runtime() {
  builds clang++ c++ 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' \
    -fsanitize=fuzzer,address,undefined
}

# Each check: "group|what is looked for|Debian packages that provide it|function".
checks=(
  "deliverables|gcc and g++|gcc g++|compilers"
  "deliverables|binutils (objcopy, strip, readelf)|binutils|binutils"
  "deliverables|gcc -m32 linking C programs dynamic and static, and 32-bit C++ headers|gcc-multilib g++-multilib|multilib"
  "deliverables|gcc -m64 -static linking|gcc libc6-dev|static64"
  "deliverables|$chosen_cc and $chosen_cxx linking i386 and x86-64 programs|$(chosen_packages)|chosen_compilers"
  "tool|cmake and ninja|cmake ninja-build|build_tools"
  "tool|pkg-config modules libelf and libdw|pkg-config libelf-dev libdw-dev|elfutils"
  "tool|pkg-config module capstone|pkg-config libcapstone-dev|capstone"
  "tool|nlohmann/json.hpp and its CMake package|cmake nlohmann-json3-dev|json"
  "tool|pkg-config module libcrypto (OpenSSL)|pkg-config libssl-dev|libcrypto"
  "tests|GoogleTest and GoogleMock (headers and libraries)|libgtest-dev libgmock-dev|gtest"
  "tests|dot (graphviz)|graphviz|have dot"
  "tests|git|git|have git"
  "tests|jq (the README's recipes)|jq|have jq"
  "tests|chromium (the score page, rendered headless)|chromium|have chromium"
  "tests|xz (the release archive the tests make)|xz-utils|have xz"
  "release|jq (the archive's index)|jq|have jq"
  "release|xz (the archive)|xz-utils|have xz"
  "release|clang and clang++ (the deliverables of the other compiler family)|clang|clang_compilers"
  "release|static libelf, libdw, capstone and libcrypto with what they link (the archive's groundtruth)|libelf-dev libdw-dev libcapstone-dev libssl-dev zlib1g-dev libbz2-dev liblzma-dev libzstd-dev|static_tool_libraries"
  "fuzz|clang and clang++|clang|clang_compilers"
  "fuzz|clang's libFuzzer and sanitizer runtime|libclang-rt-dev|fuzzer_runtime"
)

# missing GROUP...: prints "group|what|packages" for every failed check. The
# checks run side by side, each with its own scratch folder.
missing() {
  local i check group what packages test
  for i in "${!checks[@]}"; do
    IFS='|' read -r group what packages test <<<"${checks[i]}"
    [[ " $* " == *" $group "* ]] || continue
    (mark=$probe_dir/$i.missing probe_dir=$probe_dir/$i
     mkdir "$probe_dir" && $test || echo "$group|$what|$packages" >"$mark") &
  done
  wait
  for i in "${!checks[@]}"; do
    if [ -e "$probe_dir/$i.missing" ]; then cat "$probe_dir/$i.missing"; fi
  done
  rm -rf "${probe_dir:?}"/*
}

for group in "$@"; do
  [[ $group =~ ^(deliverables|tool|tests|fuzz|release)$ ]] || { echo "install-deps.sh: unknown group $group" >&2; exit 2; }
done
lacking=$(missing "$@")
[ -z "$lacking" ] && exit 0

report() {  # one line naming each missing thing and its group
  local line group what packages text=""
  while IFS='|' read -r group what packages; do
    text+="${text:+; }$what (for the $group)"
  done <<<"$1"
  echo "$text"
}
# The Debian packages of a list of what is missing, each once.
packages_of() { cut -d'|' -f3 <<<"$1" | tr ' ' '\n' | sort -u | tr '\n' ' '; }
packages=$(packages_of "$lacking")
if [ "$(id -u)" -ne 0 ] || ! have apt-get; then
  echo "error: missing $(report "$lacking"). Debian packages: ${packages% }" >&2
  exit 1
fi

# Runs at once (tests that release, two checkouts) install one at a time;
# what another run installed meanwhile is not installed again.
# One lock for the machine, whatever TMPDIR a run has (the release tests set theirs).
exec 9>/tmp/sample-constructs-install-deps.lock
flock 9
lacking=$(missing "$@")
[ -n "$lacking" ] || exit 0
packages=$(packages_of "$lacking")
echo "Missing $(report "$lacking"); installing: ${packages% }"
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086  # one package a word
if ! { apt-get -o DPkg::Lock::Timeout=900 update -qq &&
       apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $packages; }; then
  echo "error: could not install: ${packages% }" >&2
  exit 1
fi
lacking=$(missing "$@")
if [ -n "$lacking" ]; then
  echo "error: still missing after installing ${packages% }: $(report "$lacking")" >&2
  exit 1
fi
