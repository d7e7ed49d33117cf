// Every way that `cmov` must fail: builds for the i586 class, which has no
// conditional moves.
#include <vector>

#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> cmov_cases() {
  return {
      // The i586 class has no conditional moves (the static C library's code
      // still has them).
      {"I586Dynamic", "cmov", BuildSetting{.fixture = "i586-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL cmov: no conditional move in the program's code)line"},
      {"I586Static", "cmov", BuildSetting{.fixture = "i586-i386-static", .build_of = kI386Static},
       R"line(FAIL cmov: no conditional move in the program's code)line"},
  };
}

}  // namespace sample_test
