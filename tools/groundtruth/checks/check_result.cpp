#include "check_result.h"

namespace groundtruth {

CheckResult names_unknown(const Facts& f) {
  return fail(std::to_string(f.functions().size()) + " functions found by " +
              to_string(f.located_by()) + ", not the sample's: " +
              (f.naming_problems().empty() ? std::string("none named") : join(f.naming_problems(), "; ")));
}

const SectionInfo* active_text(const Facts& f) {
  for (const auto& s : f.file().sections) {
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
