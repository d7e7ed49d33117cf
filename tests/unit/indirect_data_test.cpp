// The switch, the variadic sum and the table in the code section.
#include <climits>

#include "../../sample/sample.h"
#include "capture.h"

namespace sample_test {
namespace {

// The position in `expected` is the first argument, so 16 must give 65536 for all four values of
// `w`. The zeros at 4, 7, 9, 14, 17 and 19 are real results: these values lie inside the range and
// do not come back unchanged.
TEST(SwitchStatement, EachCaseAppliesItsOperationWhateverTheSecondArgument) {
  const int expected[20] = {11, 11, -10, 93, 0, 5, 24, 0, 246, 0,
                            43, 121, -100, 1729, 0, 15, 65536, 0, 492, 0};
  for (int v = 0; v < 20; ++v) {
    for (int w : {0, -39, INT_MAX, INT_MIN}) {
      EXPECT_EQ(SwitchStatement(v, w), expected[v]) << "v=" << v << " w=" << w;
    }
  }
}

// -1 and 20 lie just outside 0 to 19, and the int extremes check that the range test holds for far
// values of either sign.
TEST(SwitchStatement, ValuesOutsideTheCasesComeBackUnchanged) {
  for (int v : {-1, 20, 21, 126, INT_MAX, INT_MIN}) {
    EXPECT_EQ(SwitchStatement(v, 7), v);
  }
}

TEST(VariableNumberArgs, WritesEachArgumentAndReturnsTheSum) {
  auto [sum, lines] = traced([] { return VariableNumberArgs(5, 126, 127, -39, -7, -195); });
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(lines, (Lines{"126", "127", "-39", "-7", "-195"}));
}

// The count takes the first of six integer registers, so here 6, 7 and 8 come from the stack; a
// wrong switch between the two areas would change the lines.
TEST(VariableNumberArgs, ReadsPastTheRegisterSaveAreaOntoTheStack) {
  // x86-64 passes the first five variadic integers in registers, the rest on the stack.
  auto [sum, lines] = traced([] { return VariableNumberArgs(8, 1, 2, 3, 4, 5, 6, 7, 8); });
  EXPECT_EQ(sum, 36);
  EXPECT_EQ(lines, (Lines{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// The unary plus turns each lambda into a plain function pointer; the list needs one common type.
// The extra arguments must be neither printed nor added.
TEST(VariableNumberArgs, CountOfZeroOrLessWritesNothing) {
  for (auto call : {+[] { return VariableNumberArgs(0); },
                    +[] { return VariableNumberArgs(-3, 1, 2); },
                    +[] { return VariableNumberArgs(INT_MIN, 1); }}) {
    auto [sum, lines] = traced(call);
    EXPECT_EQ(sum, 0);
    EXPECT_TRUE(lines.empty());
  }
}

// Only the sum wraps: each argument is still printed as passed.
TEST(VariableNumberArgs, SumWrapsModulo2To32) {
  auto [up, up_lines] = traced([] { return VariableNumberArgs(2, INT_MAX, 1); });
  EXPECT_EQ(up, INT_MIN);
  EXPECT_EQ(up_lines, (Lines{"2147483647", "1"}));
  auto [down, down_lines] = traced([] { return VariableNumberArgs(2, INT_MIN, -1); });
  EXPECT_EQ(down, INT_MAX);
  EXPECT_EQ(down_lines, (Lines{"-2147483648", "-1"}));
}

// The last test takes its expected values from `number` itself, so it relies on this one to pin
// the contents.
TEST(DataInText, TableHoldsItsFiveValues) {
  const int expected[5] = {4657, 43937, 17161, 26795, 35103};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(number[i], expected[i]);
}

// Below ten the index is (v + 10) % 5, so -9 gives 1. INT_MAX must use v % 5, which is 2: adding
// 10 first would wrap and select another entry.
TEST(DataInText, IndexRuleAboveAndBelowTen) {
  const struct {
    int v, value;
  } cases[] = {{10, 4657},  {11, 43937},  {12, 17161}, {13, 26795}, {14, 35103},
               {15, 4657},  {100, 4657},  {99, 35103}, {0, 4657},   {5, 4657},
               {4, 35103},  {-9, 43937},  {-10, 4657}, {INT_MAX, 17161}};
  for (auto c : cases) EXPECT_EQ(DataInText(c.v), c.value) << "v=" << c.v;
}

// For -11 the remainder is -1, which becomes index 4. For -15 it is 0 and must stay 0, as adding 5
// would read past the table. INT_MIN leaves -3, hence index 2.
TEST(DataInText, BelowMinusTenStaysInsideTheTable) {
  // (v + 10) % 5 is negative here; the index folds back by one table length.
  const struct {
    int v, value;
  } cases[] = {{-11, number[4]}, {-12, number[3]}, {-13, number[2]}, {-14, number[1]},
               {-15, number[0]}, {-16, number[4]}, {INT_MIN, number[2]}};
  for (auto c : cases) EXPECT_EQ(DataInText(c.v), c.value) << "v=" << c.v;
}

}  // namespace
}  // namespace sample_test
