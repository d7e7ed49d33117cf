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

}  // namespace groundtruth
