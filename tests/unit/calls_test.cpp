// Tail calls on their ending cases, and the calls that never return.
#include "../../sample/sample.h"
#include "capture.h"

namespace sample_test {
namespace {

// One row of the traced tests: `lines` holds what the call prints, in order and without newlines,
// since `traced` splits the text with getline. The shared signature `int (*)(int)` lets callers
// and callees run through one test body.
struct TracedCase {
  const char* name;
  int (*function)(int);
  int argument;
  int result;
  Lines lines;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// `TracedCase`. Without it a failure would dump the struct's raw bytes, pointers included.
void PrintTo(const TracedCase& c, std::ostream* os) { *os << c.name; }

class TailCalls : public testing::TestWithParam<TracedCase> {};

// The call runs in a forked child, which sees `c` through its copy of the parent's memory. Only
// the int result and the printed text come back. Both are checked without stopping, so a wrong
// result still shows its trace. A call that exits or crashes has already failed inside `traced`.
TEST_P(TailCalls, WriteTheirTraceAndReturn) {
  const TracedCase& c = GetParam();
  auto [result, lines] = traced([&] { return c.function(c.argument); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(lines, c.lines);
}

// Results are tied to the last traced value. `TailCallee` turns 19 into 21 but 20 into 18;
// `TailCaller` at 9 traces 100, for which that step gives 98, and returns 108, so 10 is added
// after the call. In the hard rows the result is the last line plus 2 or minus 4094: 6555 traces
// 655400, then 4586, and returns 492. The lowest int is written as -2147483647 - 1 because
// 2147483648 does not fit an int. Row names become test names, so they must be unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    EndingCases, TailCalls,
    testing::Values(
        TracedCase{"TailCallerJumpsAbove10", TailCaller, 126, 125, {"127"}},
        TracedCase{"TailCallerAt10", TailCaller, 10, 41, {"43"}},
        TracedCase{"TailCallerCallsAndAdds1", TailCaller, 1, 28, {"20"}},
        TracedCase{"TailCallerCallsAndAdds9", TailCaller, 9, 108, {"100"}},
        TracedCase{"TailCallerWrapsAtMax", TailCaller, 2147483647, 12, {"0"}},
        TracedCase{"TailCallerWrapsAtMin", TailCaller, -2147483647 - 1, 22, {"10"}},
        TracedCase{"TailCalleeAt19", TailCallee, 19, 21, {"19"}},
        TracedCase{"TailCalleeAt20", TailCallee, 20, 18, {"20"}},
        TracedCase{"TailCalleeAtMax", TailCallee, 2147483647, 2147483645, {"2147483647"}},
        TracedCase{"TailCalleeAtMin", TailCallee, -2147483647 - 1, -2147483646, {"-2147483648"}},
        TracedCase{"HardCallerAt0", TailCallHardCaller, 0, -488, {"-490"}},
        TracedCase{"HardCallerAtMinus7", TailCallHardCaller, -7, -3918, {"-3920"}},
        TracedCase{"HardCallerAtMinus6", TailCallHardCaller, -6, -3428, {"-3430"}},
        TracedCase{"HardCallerTwoTurns", TailCallHardCaller, 6555, 492, {"655400", "4586"}},
        TracedCase{"HardCallerLowestWithoutWrap", TailCallHardCaller, -214761471, -2145878014,
                   {"-2145873920"}},
        TracedCase{"HardCallerWrapsBelow30", TailCallHardCaller, -999999999, -365700094,
                   {"-365700096"}},
        TracedCase{"HardCallerLow16BitsZero", TailCallHardCaller, 65537, 2, {"4096"}},
        TracedCase{"HardCalleeBelow30", TailCallHardCallee, 29, 1423, {"5517"}},
        // From both extremes the hard caller starts a chain that never ends;
        // the callee ends at the lowest value and one turn below the highest.
        TracedCase{"HardCalleeWrapsAtMin", TailCallHardCallee, -2147483647 - 1, -2147483646,
                   {"-2147479552"}},
        TracedCase{"HardCalleeWrapsNearMax", TailCallHardCallee, 2147418115, 2,
                   {"-655330", "4096"}}),
    [](const auto& info) { return std::string(info.param.name); });

// `status` is what the parent sees, the low eight bits of the exit value, so an exit with -1 is
// listed as 255.
struct ExitCase {
  const char* name;
  int (*function)(int);
  int argument;
  int status;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

// Kept apart from `TailCalls` because `traced` reports a call that exits as a failure, even with
// status 0.
class NonReturning : public testing::TestWithParam<ExitCase> {};

TEST_P(NonReturning, EndTheProcessWithTheirStatus) {
  const ExitCase& c = GetParam();
  // The limits are set in the death test's child, before the call. A function that returns fails
  // the test, and so does one stopped by the alarm, since a signal is not an exit code. The inner
  // parentheses keep the comma expression a single macro argument. The empty pattern accepts any
  // error output.
  EXPECT_EXIT((bounded_for_exit(), c.function(c.argument)), testing::ExitedWithCode(c.status), "");
}

// Rows sit on both sides of each bound, and at both int extremes: `NonReturnCallTestEasy` ends
// with 0 at 9 and with 255 at 10. No row expects 126, the status `bounded_for_exit` uses when it
// cannot redirect the output.
INSTANTIATE_TEST_SUITE_P(
    Statuses, NonReturning,
    testing::Values(ExitCase{"Call1AtOrBelow10", NonReturnCall1, 5, 1},
                    ExitCase{"Call1At10", NonReturnCall1, 10, 1},
                    ExitCase{"Call1ThroughCall2", NonReturnCall1, 25, 0},
                    ExitCase{"Call1AtMax", NonReturnCall1, 2147483647, 0},
                    ExitCase{"Call1AtMin", NonReturnCall1, -2147483647 - 1, 1},
                    ExitCase{"Call2AtOrAbove10", NonReturnCall2, 10, 0},
                    ExitCase{"Call2ThroughCall1", NonReturnCall2, 0, 1},
                    ExitCase{"Call2NegativeThroughCall1", NonReturnCall2, -50, 1},
                    ExitCase{"Call2AtMax", NonReturnCall2, 2147483647, 0},
                    ExitCase{"Call2AtMin", NonReturnCall2, -2147483647 - 1, 1},
                    ExitCase{"HardNonPositive", NonReturnCallTestHard, -3, 1},
                    ExitCase{"HardTeens", NonReturnCallTestHard, 15, 0},
                    ExitCase{"Hard20", NonReturnCallTestHard, 20, 1},
                    ExitCase{"HardDriverRange", NonReturnCallTestHard, 101, 0},
                    ExitCase{"HardAtMax", NonReturnCallTestHard, 2147483647, 0},
                    ExitCase{"HardAtMin", NonReturnCallTestHard, -2147483647 - 1, 1},
                    ExitCase{"Easy9", NonReturnCallTestEasy, 9, 0},
                    ExitCase{"EasyNegative", NonReturnCallTestEasy, -2147483647 - 1, 0},
                    ExitCase{"Easy10", NonReturnCallTestEasy, 10, 255},
                    ExitCase{"EasyAtMax", NonReturnCallTestEasy, 2147483647, 255}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sample_test
