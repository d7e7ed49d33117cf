// Every way that `fixed-base` must fail: a build linked position-independent,
// and one position-dependent at another base.
#include <vector>

#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> fixed_base_cases() {
  return {
      // Position-independent, and position-dependent at another base.
      {"PositionIndependent", "fixed-base",
       BuildSetting{.fixture = "pie-x86_64-dynamic",
                    .build_of = kX86_64Dynamic,
                    .may_also_fail = code_shapes_and({"imports", "call-frames", "symbols"})},
       R"line(FAIL fixed-base: ET_DYN (position-independent), first LOAD segment at 0x0, )line"
       R"line(expected ET_EXEC at 0x400000)line"},
      {"LinkedAtAnotherBase", "fixed-base",
       BuildSetting{.fixture = "moved-base-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL fixed-base: ET_EXEC, first LOAD segment at 0x10000000, expected ET_EXEC at 0x8048000)line"},
  };
}

}  // namespace sample_test
