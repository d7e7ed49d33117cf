#include "check_result.h"

namespace groundtruth {

bool functions_named(const Facts& f) {
  if (!f.naming_problems.empty()) return false;
  for (const auto& fn : f.functions) {
    if (!fn.name.empty()) return true;
  }
  return false;
}

CheckResult names_unknown(const Facts& f) {
  return fail(std::to_string(f.functions.size()) + " functions found by " +
              (f.located_by.empty() ? std::string("nothing") : f.located_by) + ", not the sample's: " +
              (f.naming_problems.empty() ? std::string("none named") : join(f.naming_problems, "; ")));
}

const SectionInfo* active_text(const Facts& f) {
  for (const auto& s : f.file.sections) {
    if (s.name == ".text") return s.kind == SectionKind::progbits && s.alloc && s.exec ? &s : nullptr;
  }
  return nullptr;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += separator;
    out += s;
  }
  return out;
}

}  // namespace groundtruth
