// Every way that `no-debug` must fail: a build with debugging sections.
#include <vector>

#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> no_debug_cases() {
  return {
      // On i386, whose symbol table is kept; strip would drop debug sections.
      {"DebugSections", "no-debug", BuildSetting{.fixture = "debug-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL no-debug: debugging sections .debug_aranges, .debug_info, .debug_abbrev, .debug_line, )line"
       R"line(.debug_frame, .debug_str, .debug_line_str, .debug_loclists, .debug_rnglists)line"},
  };
}

}  // namespace sample_test
