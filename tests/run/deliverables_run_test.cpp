// Runs the built deliverables on tables of inputs and compares their trace
// lines and exit statuses.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "run_deliverable.h"
#include "test_name.h"

namespace sample_test {
namespace {

using Lines = std::vector<std::string>;

struct EndingCase {
  const char* name;
  const char* input;
  Lines lines;
  int status;
};

const EndingCase kFullEnding[] = {
    {"WorkedExample", "126 -39",
     {"127", "126", "127", "-39", "-7", "-195", "36", "-9", "-27", "-490"}, 9},
    {"TableIndexZeroAtTen", "125 -39",
     {"127", "125", "126", "-39", "-7", "-195", "30", "-9", "-29", "-314"}, 49},
    {"TableIndexOne", "129 -40",
     {"163", "129", "130", "-40", "-8", "-200", "33", "-10", "-29", "-3430"}, 161},
    {"TableIndexThree", "136 -42",
     {"169", "136", "137", "-42", "-8", "-210", "39", "-10", "-29", "-490"}, 171},
    {"TableIndexFour", "  146\n-45\n",
     {"179", "146", "147", "-45", "-9", "-225", "42", "-11", "-31", "-490"}, 31},
    {"EasyExitBelowTen", "-24 7",
     {"-230", "-24", "-23", "7", "1", "35", "-12", "1", "3", "-314"}, 0},
    {"HardExitAboveHundredAfterTwoTurns", "184 195",
     {"185", "184", "185", "195", "39", "975", "4734", "48", "1773", "655400", "4586"}, 0},
};

class FullVariant : public testing::TestWithParam<Deliverable> {};

TEST_P(FullVariant, EndingInputsGiveTheirTraceAndStatus) {
  for (const EndingCase& c : kFullEnding) {
    ProcessRun run = run_deliverable(GetParam().path, c.input);
    EXPECT_TRUE(run.exited) << c.name;
    EXPECT_EQ(run.exit_status, c.status) << c.name;
    EXPECT_EQ(run.lines, c.lines) << c.name;
  }
}

// Inputs on which the hard chain never ends, with the first trace lines.
// The driver does not check what scanf converted and its numbers start at 0,
// so a missing or unreadable input runs like 0 0, and a lone number like
// that number and 0.
struct EndlessCase {
  const char* input;
  Lines prefix;
};

const Lines kZeroZeroPrefix = {"10", "0", "1", "0", "0", "0", "3", "0", "1", "1638700", "3279500"};

const EndlessCase kFullEndless[] = {
    {"0 0", kZeroZeroPrefix},
    {"", kZeroZeroPrefix},
    {"words", kZeroZeroPrefix},
    {"   \n", kZeroZeroPrefix},
    {"x 5", kZeroZeroPrefix},
    {"5", {"60", "5", "6", "0", "0", "0"}},
};

// After the nine lines of the sums the chain writes one line per turn and
// settles on the fixed point 43691 * 100.
TEST_P(FullVariant, EndlessChainKeepsWritingWithoutEnding) {
  for (const EndlessCase& c : kFullEndless) {
    SCOPED_TRACE(std::string("input '") + c.input + "'");
    ProcessRun run = run_deliverable(GetParam().path, c.input, 2000);
    ASSERT_TRUE(run.still_running);
    ASSERT_EQ(run.lines.size(), 2000u);
    EXPECT_EQ(Lines(run.lines.begin(), run.lines.begin() + c.prefix.size()), c.prefix);
    for (std::size_t i = 9 + 16; i < run.lines.size(); ++i) {
      ASSERT_EQ(run.lines[i], "4369100") << "line " << i;
    }
  }
}

// A run that asks for no line limit still ends: the runner's byte limit stops
// the endless chain soon, with what it wrote so far kept and the chain's
// lines in it, where an unbounded capture would grow until memory runs out.
TEST_P(FullVariant, EndlessChainWithoutALineLimitStopsAtTheOutputLimit) {
  const RunOptions options{.input = "0 0", .max_output_bytes = std::size_t{4} << 20, .expect_limit = true};
  const auto started = std::chrono::steady_clock::now();
  ProcessRun run = run_process({GetParam().path}, options);
  EXPECT_LT(std::chrono::steady_clock::now() - started, options.timeout / 2);
  EXPECT_TRUE(run.output_cut);
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.out.size(), options.max_output_bytes);
  ASSERT_GT(run.lines.size(), 100000u);
  EXPECT_EQ(run.lines.back(), "4369100");
  EXPECT_EQ(limit_hit(run, options), "wrote more than 4194304 bytes");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FullVariant, testing::ValuesIn(full_variant()),
                         [](const auto& info) { return test_name(info.param.name); });

TEST(ReducedVariant, EveryInputWritesOneLineAndEndsWithStatusZero) {
  const struct {
    const char* input;
    const char* line;
  } cases[] = {{"50", "51"},   {"0", "10"},  {"101", "103"}, {"10", "43"},
               {"-4", "-30"},  {"9", "100"}, {"100", "101"}, {"", "10"},
               {"word", "10"}, {"126 -39", "127"}};
  for (auto c : cases) {
    ProcessRun run = run_deliverable(deliverable({.reduced = true}).path, c.input);
    EXPECT_TRUE(run.exited) << "input '" << c.input << "'";
    EXPECT_EQ(run.exit_status, 0) << "input '" << c.input << "'";
    EXPECT_EQ(run.lines, Lines{c.line}) << "input '" << c.input << "'";
  }
}

}  // namespace
}  // namespace sample_test
