// What the score makes of a list that fits badly, on the made-up deliverable
// of synthetic_facts.h (starts 0x1000 0x1010 0x1030 0x1040; blocks, edges and
// instructions as that header draws them): a shift is named only when more
// items pair at it than chance explains, and a list of another category is
// named with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "category_traits.h"
#include "diagnoses.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

struct DiagnosisCase {
  const char* name;
  ScoreCategory category;
  const char* list;
  std::vector<std::string> diagnoses;
};

void PrintTo(const DiagnosisCase& c, std::ostream* os) { *os << c.name; }

class Diagnoses : public testing::TestWithParam<DiagnosisCase> {};

// Diagnosed as the score verb does for each list (list_run.cpp).
TEST_P(Diagnoses, NameWhatTheListIs) {
  const DiagnosisCase& c = GetParam();
  const Facts facts = synthetic_facts();
  const CategoryTruth truth = truth_of(facts, c.category, ScoreScope::program);
  ParsedList list = parse_list(c.list, list_shape(c.category), false, "list");
  CategoryScore s = score_list(facts, c.category, truth, list, ScoreScope::program);
  diagnose_offset(facts, truth, list, s);
  diagnose_other_category(facts, c.list, false, s);
  EXPECT_EQ(s.diagnoses, c.diagnoses);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, Diagnoses,
    testing::Values(
        DiagnosisCase{"WholeListShifted", ScoreCategory::starts, "0x1100\n0x1110\n0x1130\n0x1140\n",
                      {"4 of the 4 items are listed shifted by +0x100: a constant shift"}},
        // Two of four items at one offset: a coincidence as often as not.
        DiagnosisCase{"TwoOfFourAtOneOffset", ScoreCategory::starts, "0x1100\n0x1110\n0x2000\n0x2500\n", {}},
        // Three pair, but most of what lands in the range there pairs with nothing.
        DiagnosisCase{"ThreeAmongManyAtOneOffset", ScoreCategory::starts,
                      "0x1100\n0x1110\n0x1130\n0x1101\n0x1102\n0x1103\n0x1104\n0x1105\n0x1106\n0x1107\n", {}},
        // A list that scores half or more as it is given is a tool's result.
        DiagnosisCase{"BlockStartsAsStartsFitHalf", ScoreCategory::starts,
                      "0x1000\n0x1010\n0x1019\n0x1020\n0x1027\n0x102c\n0x1030\n0x1040\n", {}},
        DiagnosisCase{"InstructionsAsStarts", ScoreCategory::starts,
                      "0x1000\n0x1001\n0x1006\n0x100b\n0x100c\n0x1010\n0x1014\n0x1017\n0x1019\n0x1020\n0x1025\n"
                      "0x1027\n0x102c\n0x1030\n0x1035\n0x1040\n0x1041\n",
                      {"the list scores F1 1.0000 read as --instructions, 0.3810 as --starts: it may be a list for --instructions"}},
        DiagnosisCase{"CfgEdgesAsEdges", ScoreCategory::edges,
                      "0x1010 0x102c\n0x1010 0x1019\n0x1019 0x1020\n0x1019 0x1027\n0x1020 0x102c\n0x1027 0x102c\n",
                      {"the list scores F1 0.9231 read as --cfg-edges, 0.0000 as --edges: it may be a list for --cfg-edges"}},
        // A list of its own category that is poor is only poor.
        DiagnosisCase{"PoorStartsAreStarts", ScoreCategory::starts, "0x1000\n0x1020\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace groundtruth
