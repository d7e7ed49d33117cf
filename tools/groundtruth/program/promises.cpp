/*
 * States what an executable of the sample must promise, mostly as constants held in function-local
 * statics, so the references handed out stay valid. The import list is derived from the program's
 * library functions, and the identity implied by a processor and variant from the deliverables
 * table, so a change there carries over here.
 */
#include "promises.h"

#include <algorithm>

#include "program.h"

namespace groundtruth {

uint64_t conventional_base(Arch arch) { return arch == Arch::i386 ? 0x08048000 : 0x400000; }

const std::string& platform_interpreter(Arch arch) {
  static const std::string i386 = "/lib/ld-linux.so.2";
  static const std::string x86_64 = "/lib64/ld-linux-x86-64.so.2";
  return arch == Arch::i386 ? i386 : x86_64;
}

const std::vector<std::string>& needed_libraries() {
  static const std::vector<std::string> needed = {"libc.so.6"};
  return needed;
}

const std::vector<std::string>& dynamic_imports() {
  // The functions the program calls, and the routine the start-up code hands main to.
  static const std::vector<std::string> imports = [] {
    std::vector<std::string> names = library_function_names();
    names.push_back(c_library_start_routine());
    // Sorting goes by character code, where the underscore precedes small letters: __isoc99_scanf,
    // __libc_start_main, exit, printf.
    std::sort(names.begin(), names.end());
    return names;
  }();
  return imports;
}

const std::string& allowed_weak_import() {
  static const std::string name = "__gmon_start__";
  return name;
}

const std::string& c_library_start_routine() {
  static const std::string name = "__libc_start_main";
  return name;
}

const std::string& oldest_c_library_version() {
  static const std::string version = "GLIBC_2.7";
  return version;
}

std::optional<std::vector<unsigned>> glibc_release(const std::string& version) {
  const std::string prefix = "GLIBC_";
  // A release number part has at most this many digits; more is no release.
  constexpr size_t kMaxPartDigits = 4;
  if (!version.starts_with(prefix)) return std::nullopt;
  std::vector<unsigned> parts;
  std::string rest = version.substr(prefix.size());
  size_t at = 0;
  // The bound is inclusive so that a trailing dot is refused: for "GLIBC_2." the second round
  // starts at 2, the end of "2.", finds an empty part and returns none.
  while (at <= rest.size()) {
    size_t dot = rest.find('.', at);
    std::string part = rest.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    if (part.empty() || part.size() > kMaxPartDigits || part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    // The digit checks above keep stoul from throwing and the value within unsigned.
    parts.push_back(static_cast<unsigned>(std::stoul(part)));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return parts;
}

ImpliedIdentity implied_by(Arch arch, bool reduced) {
  ImpliedIdentity out;
  // Starts true so that one unstripped match can turn it off; with no match at all, the last step
  // sets it to false.
  out.stripped = true;
  for (const auto& d : deliverables()) {
    if (d.arch != arch || d.reduced != reduced) continue;
    out.any = true;
    if (std::find(out.linkings.begin(), out.linkings.end(), d.linking) == out.linkings.end())
      out.linkings.push_back(d.linking);
    out.stripped = out.stripped && d.stripped;
  }
  out.stripped = out.any && out.stripped;
  return out;
}

}  // namespace groundtruth
