// Every way that `separate-pieces` must fail: a build that folds most of the
// reduced variant's functions into main.
#include <vector>

#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> separate_pieces_cases() {
  return {
      // Link-time optimisation, free to inline and to drop what it inlined,
      // folds most of the reduced variant's functions into main.
      {"ReducedFoldedIntoMain", "separate-pieces",
       BuildSetting{
           .fixture = "folded-x86_64-reduced",
           .build_of = kReduced,
           .may_also_fail = code_shapes_and({"call-frames", "symbols"}),
           .fails_alone_with =
               R"line(FAIL separate-pieces: 3 functions found by call frames, entry code and the code's calls, )line"
               R"line(not the sample's: 3 functions follow main and main calls 0 of them: neither variant's (full 12 and 7, )line"
               R"line(reduced 9 and 5))line"},
       R"line(FAIL separate-pieces: SwitchStatement missing; NonReturnCall2 missing; )line"
       R"line(NonReturnCallTestHard missing; NonReturnCallTestEasy missing; TailCallee missing; )line"
       R"line(TailCaller missing; DataInText missing; 2 functions, expected 9)line"},
  };
}

}  // namespace sample_test
