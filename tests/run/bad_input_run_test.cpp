// Runs all four deliverables on input that is not two clean numbers: each run
// is the same every time, ends by itself or keeps writing (never by a
// signal), and behaves exactly like the clean numbers that scanf made of it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "run_deliverable.h"
#include "test_name.h"

namespace sample_test {
namespace {

// Most bad inputs start the endless chain; this many lines are compared.
constexpr std::size_t kPrefixLines = 200;

struct Reading {
  int x, y;
  bool operator==(const Reading&) const = default;
};

struct BadInput {
  const char* name;
  const char* input;
  Reading read_32;  // what "%d %d" stores on i386
  Reading read_64;  // what it stores on x86-64
};

// Inputs on which the C library's conversion is the same on both processors.
// scanf stops at the first item it cannot convert, and the driver's numbers
// start at 0, so whatever is not converted reads as 0.
const BadInput kAgreed[] = {
    {"Empty", "", {0, 0}, {0, 0}},
    {"Word", "words", {0, 0}, {0, 0}},
    {"OnlyWhiteSpace", " \t\n ", {0, 0}, {0, 0}},
    {"LoneNumber", "5", {5, 0}, {5, 0}},
    {"NumberThenWord", "5 x", {5, 0}, {5, 0}},
    {"WordThenNumber", "x 5", {0, 0}, {0, 0}},
    {"DigitsRunIntoLetters", "12abc 3", {12, 0}, {12, 0}},
    {"DecimalPointEndsTheNumber", "5.7 3", {5, 0}, {5, 0}},
    {"HexPrefixIsNotRead", "0x10 3", {0, 0}, {0, 0}},
    {"PlusSigns", "+5 +7", {5, 7}, {5, 7}},
    {"MinusZero", "-0 -0", {0, 0}, {0, 0}},
    {"DoubleMinus", "--5 3", {0, 0}, {0, 0}},
    {"PlusThenMinus", "+-5 3", {0, 0}, {0, 0}},
    {"SignWithoutDigits", "- 5", {0, 0}, {0, 0}},
    {"SignRightAfterFirstNumber", "5-3", {5, -3}, {5, -3}},
    {"LeadingWhiteSpace", " \t\n 7\n\t 8", {7, 8}, {7, 8}},
    {"ExtraTokens", "1 2 3", {1, 2}, {1, 2}},
    {"LeadingZerosAreNotOutOfRange", "00000000000000000000000042 -0000000000000000000000007",
     {42, -7}, {42, -7}},
    {"ExtremesOfTheRange", "2147483647 -2147483648", {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
};

// Out-of-range text, where "%d" is undefined by the language and the two
// processors legitimately differ. Measured with this machine's C library, it
// behaves as a conversion to `long` that keeps the low 32 bits: on i386 (32-bit
// long) the text saturates at INT_MIN/INT_MAX; on x86-64 (64-bit long) text
// within 64 bits wraps modulo 2^32, and text beyond saturates at
// LONG_MIN/LONG_MAX, whose low 32 bits are 0 and -1.
const BadInput kWordSizeDependent[] = {
    {"JustAboveMax", "2147483648 0", {INT_MAX, 0}, {INT_MIN, 0}},
    {"JustBelowMin", "-2147483649 0", {INT_MIN, 0}, {INT_MAX, 0}},
    {"SecondJustAboveMax", "0 2147483648", {0, INT_MAX}, {0, INT_MIN}},
    {"TwoToThe32PlusOne", "4294967297 0", {INT_MAX, 0}, {1, 0}},
    {"BeyondSixtyFourBits", "99999999999999999999 0", {INT_MAX, 0}, {-1, 0}},
    {"BeyondSixtyFourBitsNegative", "-99999999999999999999 0", {INT_MIN, 0}, {0, 0}},
};

std::vector<BadInput> all_bad_inputs() {
  std::vector<BadInput> all(std::begin(kAgreed), std::end(kAgreed));
  all.insert(all.end(), std::begin(kWordSizeDependent), std::end(kWordSizeDependent));
  return all;
}

Reading reading_on(const Deliverable& d, const BadInput& c) {
  return d.processor == Processor::i386 ? c.read_32 : c.read_64;
}

// Everything observable of a run in one comparable, printable string.
std::string outcome(const ProcessRun& run) {
  std::string text;
  if (run.signal != 0)
    text = "killed by signal " + std::to_string(run.signal);
  else if (run.exited)
    text = "exited with status " + std::to_string(run.exit_status);
  else if (run.still_running)
    text = "still running";
  else
    text = "timed out";
  text += " after " + std::to_string(run.lines.size()) + " lines:";
  for (const std::string& line : run.lines) text += ' ' + line;
  return text;
}

ProcessRun run_on(const Deliverable& d, const std::string& input) {
  return run_deliverable(d.path, input, kPrefixLines);
}

class FullVariantBadInput : public testing::TestWithParam<Deliverable> {};

// The first sum's trace lines show what was read: x, x + 1, y come second to
// fourth. The run must match a run on those numbers written cleanly.
TEST_P(FullVariantBadInput, BehavesLikeTheNumbersTheCLibraryConverted) {
  const Deliverable& d = GetParam();
  for (const BadInput& c : all_bad_inputs()) {
    SCOPED_TRACE(std::string(c.name) + ", input '" + c.input + "'");
    const ProcessRun first = run_on(d, c.input);
    const ProcessRun second = run_on(d, c.input);
    EXPECT_EQ(first.signal, 0);
    EXPECT_TRUE(first.exited || first.still_running) << outcome(first);
    EXPECT_EQ(outcome(first), outcome(second)) << "differs between runs";

    const Reading read = reading_on(d, c);
    ASSERT_GE(first.lines.size(), 4u) << outcome(first);
    EXPECT_EQ(first.lines[1], std::to_string(read.x));
    EXPECT_EQ(first.lines[3], std::to_string(read.y));
    const std::string clean = std::to_string(read.x) + " " + std::to_string(read.y);
    EXPECT_EQ(outcome(first), outcome(run_on(d, clean))) << "clean input '" << clean << "'";
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, FullVariantBadInput, testing::ValuesIn(full_variant()),
                         [](const auto& info) { return test_name(info.param.name); });

// Builds whose conversions read the same numbers give the same run; the two
// i386 builds therefore agree on every row, and all three on kAgreed.
TEST(BadInputAcrossDeliverables, FullBuildsAgreeWhereTheirConversionAgrees) {
  for (const BadInput& c : all_bad_inputs()) {
    SCOPED_TRACE(std::string(c.name) + ", input '" + c.input + "'");
    const std::vector<Deliverable> full = full_variant();
    std::vector<std::string> outcomes;
    for (const Deliverable& d : full) outcomes.push_back(outcome(run_on(d, c.input)));
    for (std::size_t a = 0; a < full.size(); ++a) {
      for (std::size_t b = a + 1; b < full.size(); ++b) {
        if (reading_on(full[a], c) != reading_on(full[b], c)) continue;
        EXPECT_EQ(outcomes[a], outcomes[b]) << full[a].name << " vs " << full[b].name;
      }
    }
  }
}

// The reduced build reads only the first number, with the x86-64 conversion:
// one trace line, TailCaller's, the same as the full x86-64 build's first line,
// and status 0, whatever the input.
TEST(ReducedVariantBadInput, WritesTailCallersLineForTheFirstNumberAndEndsWithZero) {
  const Deliverable& reduced = deliverable({.reduced = true});
  const Deliverable& full_x86_64 = deliverable({.processor = Processor::x86_64, .reduced = false});
  for (const BadInput& c : all_bad_inputs()) {
    SCOPED_TRACE(std::string(c.name) + ", input '" + c.input + "'");
    const ProcessRun first = run_on(reduced, c.input);
    const ProcessRun second = run_on(reduced, c.input);
    EXPECT_EQ(first.signal, 0);
    EXPECT_TRUE(first.exited) << outcome(first);
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(first.lines.size(), 1u) << outcome(first);
    EXPECT_EQ(outcome(first), outcome(second)) << "differs between runs";

    const std::string clean = std::to_string(c.read_64.x);
    EXPECT_EQ(outcome(first), outcome(run_on(reduced, clean))) << "clean input " << clean;
    const ProcessRun full = run_on(full_x86_64, c.input);
    ASSERT_FALSE(full.lines.empty());
    ASSERT_FALSE(first.lines.empty());
    EXPECT_EQ(first.lines[0], full.lines[0]);
  }
}

}  // namespace
}  // namespace sample_test
