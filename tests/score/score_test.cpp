// Lists with known answers against a small made-up deliverable, read and
// scored as `groundtruth score` does: parse_list, then score_list.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <set>

#include "category_traits.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "locations.h"
#include "score_json.h"
#include "score_report.h"
#include "score_run_of.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

// The path the lists below are read from, as their errors name it.
constexpr const char* kListPath = "tool-output.txt";

CategoryScore score_text(const std::string& text, ScoreCategory category = ScoreCategory::starts) {
  static const Facts facts = synthetic_facts();
  return score_list(facts, category, parse_list(text, list_shape(category), false, kListPath));
}

// "item where" for each miss or false item, in the score's order.
std::vector<std::string> joined(const std::vector<ScoredItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.item + " " + i.where);
  return out;
}

constexpr auto kStarts = ScoreCategory::starts;
constexpr auto kRanges = ScoreCategory::ranges;
constexpr auto kInstructions = ScoreCategory::instructions;
constexpr auto kJumpTables = ScoreCategory::jump_tables;
constexpr auto kEdges = ScoreCategory::edges;
constexpr auto kNonReturning = ScoreCategory::non_returning;
constexpr auto kBlocks = ScoreCategory::blocks;
constexpr auto kCfgEdges = ScoreCategory::cfg_edges;

// The lines of a parsed list, each as its addresses.
std::vector<std::vector<uint64_t>> lines_of(const ParsedList& list) {
  std::vector<std::vector<uint64_t>> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.emplace_back(list.fields(i).begin(), list.fields(i).end());
  return out;
}

// Every category on the made-up deliverable (synthetic_facts.h): functions
// main 0x1000, SwitchStatement 0x1010, VariableNumberArgs 0x1030 and
// NonReturnCall1 0x1040 (the one non-returning function), number at 0x1050;
// calls main -> SwitchStatement, a tail jump main -> NonReturnCall1, a call
// SwitchStatement -> NonReturnCall1; the call into the middle of
// NonReturnCall1 is no edge.
constexpr const char* kAllInstructions =
    "0x1000\n0x1001\n0x1006\n0x100b\n0x100c\n"
    "0x1010\n0x1014\n0x1017\n0x1019\n0x1020\n0x1025\n0x1027\n0x102c\n"
    "0x1030\n0x1035\n0x1040\n0x1041\n";

constexpr const char* kAllBlocks =
    "0x1000 0x100e\n0x1010 0x1019\n0x1019 0x1020\n0x1020 0x1027\n0x1027 0x102c\n0x102c 0x102d\n0x1030 0x1036\n"
    "0x1040 0x1046\n";
constexpr const char* kAllCfgEdges =
    "0x1000 0x1040\n0x1010 0x102c\n0x1010 0x1019\n0x1019 0x1020\n0x1019 0x1027\n0x1020 0x102c\n0x1027 0x102c\n";

std::string all_instructions_but(const std::string& left_out, const std::string& put_in) {
  std::string out = kAllInstructions;
  out.replace(out.find(left_out + "\n"), left_out.size() + 1, put_in + "\n");
  return out;
}

struct ScoreCase {
  const char* name;
  ScoreCategory category;
  std::string list;
  std::size_t tp, fp, fn, ignored, duplicates;
  std::optional<double> precision, recall, f1;  // none: a ratio of nothing
  std::vector<std::string> missed;       // "item where"
  std::vector<std::string> false_items;  // "item where"
};

constexpr std::nullopt_t kNone = std::nullopt;

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

class KnownAnswers : public testing::TestWithParam<ScoreCase> {};

TEST_P(KnownAnswers, CountsRatiosAndListings) {
  const ScoreCase& c = GetParam();
  CategoryScore s = score_text(c.list, c.category);
  EXPECT_EQ(s.category, c.category);
  EXPECT_EQ(s.true_positives, c.tp);
  EXPECT_EQ(s.false_positives, c.fp);
  EXPECT_EQ(s.false_negatives, c.fn);
  EXPECT_EQ(s.ignored, c.ignored);
  EXPECT_EQ(s.duplicates, c.duplicates);
  for (auto [got, want] : {std::pair(s.precision, c.precision), {s.recall, c.recall}, {s.f1, c.f1}}) {
    ASSERT_EQ(got.has_value(), want.has_value());
    if (want) EXPECT_DOUBLE_EQ(*got, *want);
  }
  EXPECT_EQ(joined(s.missed), c.missed);
  EXPECT_EQ(joined(s.false_items), c.false_items);
}

const std::vector<std::string> kEveryStart = {"0x1000 main", "0x1010 SwitchStatement", "0x1030 VariableNumberArgs",
                                              "0x1040 NonReturnCall1"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, KnownAnswers,
    testing::Values(
        //       name                           category  list                                          tp fp fn ign dup precision recall  F1
        ScoreCase{"AllCorrect",                  kStarts, "0x1000\n0x1010\n0x1030\n0x1040\n",             4, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        ScoreCase{"AllCorrectInAnyOrderAndForm", kStarts, "4160\n0X1000\n  0x1010\t\r\n4144\n",           4, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        ScoreCase{"OneMissing",                  kStarts, "0x1000\n0x1030\n0x1040\n",                     3, 0, 1, 0, 0, 1,        0.75,   6.0 / 7, {"0x1010 SwitchStatement"}, {}},
        ScoreCase{"OneFalseStart",               kStarts, "0x1000\n0x1010\n0x1020\n0x1030\n0x1040\n",     4, 1, 0, 0, 0, 0.8,      1,      8.0 / 9, {},
                  {"0x1020 inside SwitchStatement +0x10"}},
        // Below the first function, and the first byte past number: not scored.
        ScoreCase{"OutsideTheRangeIsIgnored",    kStarts, "0xfff\n0x1000\n0x1010\n0x1030\n0x1040\n0x1064\n0xffffffff\n",
                                                                                                           4, 0, 0, 3, 0, 1,        1,      1, {}, {}},
        // Data and fill are inside the program's code range, so starts there
        // are false; the last byte of number is still scored.
        ScoreCase{"StartsInNumberAndFillAreFalse", kStarts, "0x1000\n0x100e\n0x1010\n0x1030\n0x1040\n0x1050\n0x1063\n",
                                                                                                           4, 3, 0, 0, 0, 4.0 / 7,  1,      8.0 / 11, {},
                  {"0x100e in the fill after main", "0x1050 in number +0x0", "0x1063 in number +0x13"}},
        ScoreCase{"EmptyListFindsNothing",       kStarts, "\n\n",                                         0, 0, 4, 0, 0, kNone,    0,      0, kEveryStart, {}},
        ScoreCase{"OnlyOutsideAddresses",        kStarts, "0x10\n0x2000\n",                               0, 0, 4, 2, 0, kNone,    0,      0, kEveryStart, {}},
        ScoreCase{"InstructionsAll",             kInstructions, kAllInstructions,                        17, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        ScoreCase{"InstructionInsideAnother",    kInstructions, all_instructions_but("0x1001", "0x1002\n0x2"),
                                                                                                          16, 1, 1, 1, 0, 16.0 / 17, 16.0 / 17, 16.0 / 17,
                  {"0x1001 main +0x1"}, {"0x1002 inside main +0x2"}},
        ScoreCase{"InstructionInFillAndNumber",  kInstructions, all_instructions_but("0x1000", "0x1000\n0x100e\n0x1054\n0x1000"),
                                                                                                          17, 2, 0, 0, 1, 17.0 / 19, 1,      17.0 / 18, {},
                  {"0x100e in the fill after main", "0x1054 in number +0x4"}},
        // Targets in any order and repeated: the set counts.
        ScoreCase{"TableAsASet",                 kJumpTables, "0x1019 0x1027 0x1020 0x1027\n",            1, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        ScoreCase{"TableTargetMissing",          kJumpTables, "0x1019 0x1020\n",                          0, 1, 1, 0, 0, 0,        0,      0,
                  {"0x1019 with 2 targets inside SwitchStatement +0x9"},
                  {"0x1019 with 1 targets inside SwitchStatement +0x9: 1 targets missing, 0 not targets"}},
        ScoreCase{"TableAtNoDispatch",           kJumpTables, "0x1019 0x1020 0x1027\n0x1014 0x1020\n0x9 0x1\n",
                                                                                                           1, 1, 0, 1, 0, 0.5,      1,      2.0 / 3, {},
                  {"0x1014 with 1 targets inside SwitchStatement +0x4: no table dispatches there"}},
        ScoreCase{"EdgesAll",                    kEdges, "0x1000 0x1010\n0x1000 0x1040\n0x1010 0x1040\n", 3, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        // An edge to the C library is outside the program: ignored.
        ScoreCase{"EdgeReversedAndEdgeOut",      kEdges, "0x1010 0x1000\n0x1000 0x1040\n0x1000 0x3000\n", 1, 1, 2, 1, 0, 0.5,      1.0 / 3, 0.4,
                  {"0x1000 -> 0x1010 main -> SwitchStatement (call)",
                   "0x1010 -> 0x1040 SwitchStatement -> NonReturnCall1 (noreturn-call)"},
                  {"0x1010 -> 0x1000 from SwitchStatement to main"}},
        // Two sites of one caller name one edge: a false one counts once.
        ScoreCase{"SitesOfOneFalseEdgeAreOneEdge", kEdges, "0x1001 0x1030\n0x1006 0x1030\n0x1000 0x1030\n",
                                                                                                           0, 1, 3, 0, 0, 0,        0,      0,
                  {"0x1000 -> 0x1010 main -> SwitchStatement (call)", "0x1000 -> 0x1040 main -> NonReturnCall1 (tail-jump)",
                   "0x1010 -> 0x1040 SwitchStatement -> NonReturnCall1 (noreturn-call)"},
                  {"0x1000 -> 0x1030 from main to VariableNumberArgs"}},
        ScoreCase{"NonReturning",                kNonReturning, "0x1040\n0x1000\n",                       1, 1, 0, 0, 0, 0.5,      1,      2.0 / 3, {},
                  {"0x1000 inside main +0x0"}},
        ScoreCase{"RangesExact",                 kRanges, "0x1000 0x100e\n0x1010 0x102d\n0x1030 0x1036\n0x1040 0x1046\n0x1010 0x1010\n",
                                                                                                           4, 0, 0, 1, 0, 1,        1,      1, {}, {}},
        ScoreCase{"RangeWithTheFill",            kRanges, "0x1000 0x1010\n0x1010 0x102d\n0x1030 0x1036\n0x1040 0x1046\n",
                                                                                                           3, 1, 1, 0, 0, 0.75,     0.75,   0.75,
                  {"0x1000 0x100e main"}, {"0x1000 0x1010 inside main +0x0"}},
        // A range counts only with both ends right: a right start is not enough.
        ScoreCase{"RangesNeedBothEnds",          kRanges, "0x1000 0x100e\n0x1010 0x1040\n0x1030 0x1036\n0x1040 0x1045\n",
                                                                                                           2, 2, 2, 0, 0, 0.5,      0.5,    0.5,
                  {"0x1010 0x102d SwitchStatement", "0x1040 0x1046 NonReturnCall1"},
                  {"0x1010 0x1040 inside SwitchStatement +0x0", "0x1040 0x1045 inside NonReturnCall1 +0x0"}},
        ScoreCase{"BlocksByStartAndEnd",         kBlocks, kAllBlocks,                                     8, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        ScoreCase{"BlocksByStartAlone",          kBlocks, "0x1000\n0x1010\n0x1019\n0x1020\n0x1027\n0x102c\n0x1030\n0x1040\n",
                                                                                                           8, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        // A block named by its start alone and with its end is one block.
        ScoreCase{"BlockByStartAndByRange",      kBlocks, std::string(kAllBlocks) + "0x1010\n0x1010 0x1019\n",
                                                                                                           8, 0, 0, 0, 2, 1,        1,      1, {}, {}},
        // An end given is scored whatever its value: the highest address is an end, not "no end given".
        ScoreCase{"BlockEndAtTheHighestAddress", kBlocks, "0x1000 0xffffffffffffffff\n0x1010\n",
                                                                                                           1, 1, 7, 0, 0, 0.5,      0.125,  0.2,
                  {"0x1000 0x100e main +0x0", "0x1019 0x1020 SwitchStatement +0x9", "0x1020 0x1027 SwitchStatement +0x10",
                   "0x1027 0x102c SwitchStatement +0x17", "0x102c 0x102d SwitchStatement +0x1c", "0x1030 0x1036 VariableNumberArgs +0x0",
                   "0x1040 0x1046 NonReturnCall1 +0x0"},
                  {"0x1000 0xffffffffffffffff inside main +0x0"}},
        ScoreCase{"BlockStartInsideABlock",      kBlocks, "0x1000\n0x1001\n0x1010 0x1019\n0x100e\n0x2000\n",
                                                                                                           2, 2, 6, 1, 0, 0.5,      0.25,   1.0 / 3,
                  {"0x1019 0x1020 SwitchStatement +0x9", "0x1020 0x1027 SwitchStatement +0x10", "0x1027 0x102c SwitchStatement +0x17",
                   "0x102c 0x102d SwitchStatement +0x1c", "0x1030 0x1036 VariableNumberArgs +0x0", "0x1040 0x1046 NonReturnCall1 +0x0"},
                  {"0x1001 inside main +0x1", "0x100e in the fill after main"}},
        ScoreCase{"CfgEdgesAll",                 kCfgEdges, kAllCfgEdges,                                 7, 0, 0, 0, 0, 1,        1,      1, {}, {}},
        // A return has no successor; an edge to the C library lies outside.
        ScoreCase{"CfgEdgesReturnAndOutside",    kCfgEdges, "0x1010 0x102c\n0x102c 0x1000\n0x1030 0x3010\n0x1019 0x1027\n",
                                                                                                           2, 1, 5, 1, 0, 2.0 / 3,  2.0 / 7, 0.4,
                  {"0x1000 -> 0x1040 main +0x0 -> NonReturnCall1 (tail-jump)",
                   "0x1010 -> 0x1019 SwitchStatement +0x0 -> SwitchStatement +0x9 (branch-not-taken)",
                   "0x1019 -> 0x1020 SwitchStatement +0x9 -> SwitchStatement +0x10 (switch-case)",
                   "0x1020 -> 0x102c SwitchStatement +0x10 -> SwitchStatement +0x1c (jump)",
                   "0x1027 -> 0x102c SwitchStatement +0x17 -> SwitchStatement +0x1c (fall-through)"},
                  {"0x102c -> 0x1000 from SwitchStatement +0x1c to main +0x0"}},
        // A zero-length range is no claim about a function: ignored, and its function missed.
        ScoreCase{"ZeroLengthRangeIsIgnored",    kRanges, "0x1000 0x100e\n0x1010 0x1010\n0x1030 0x1036\n0x1040 0x1046\n",
                                                                                                           3, 0, 1, 1, 0, 1,        0.75,   6.0 / 7,
                  {"0x1010 0x102d SwitchStatement"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Score, RepeatedAddressCountsOnce) {
  CategoryScore s = score_text("0x1000\n4096\n0x1000\n0x1020\n0x1020\n");
  EXPECT_EQ(s.true_positives, 1u);
  EXPECT_EQ(s.false_positives, 1u);
  EXPECT_EQ(s.duplicates, 3u);
}

TEST(Score, ReportNamesMissesFalseStartsAndIgnored) {
  const Facts facts = synthetic_facts();
  std::string report = score_report_text(run_of(facts, {score_text("0x1000\n0x1020\n0x1040\n0x5\n")}));
  for (const char* line : {"scope program: 0x1000..0x1064 (first function start to the end of number)\n",
                           "\nstarts:\n", "true positives:  2\n", "false positives: 1\n", "false negatives: 2\n",
                           "precision: 0.6667\n", "recall:    0.5000\n", "F1:        0.5714\n",
                           "ignored (outside the scored range): 1\n", "missed: 0x1010 SwitchStatement\n",
                           "missed: 0x1030 VariableNumberArgs\n", "false: 0x1020 inside SwitchStatement +0x10\n"})
    EXPECT_NE(report.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << report;
  EXPECT_EQ(report.find("duplicate lines"), std::string::npos) << report;
}

// Without a number the scored range ends with the last function.
TEST(Score, ScoredRangeEndsWithNumberOrTheLastFunction) {
  EXPECT_EQ(scored_range(synthetic_facts()).end, 0x1064u);
  Found found = synthetic_found();
  found.number.reset();
  Facts facts = build_facts(found);
  EXPECT_EQ(scored_range(facts).end, 0x1046u);
  auto lines = parse_list("0x1000\n0x1046\n", list_shape(ScoreCategory::starts), false, kListPath);
  EXPECT_EQ(score_list(facts, ScoreCategory::starts, lines).ignored, 1u);
}

// Facts without a function (which the score verb refuses first) give an
// empty scored range: every item is ignored, and nothing is missed.
TEST(Score, NoFunctionsScoresNothing) {
  Facts empty;
  EXPECT_EQ(scored_range(empty).start, scored_range(empty).end);
  auto lines = parse_list("0x0\n0x1000\n", list_shape(ScoreCategory::starts), false, kListPath);
  CategoryScore s = score_list(empty, ScoreCategory::starts, lines);
  EXPECT_EQ(s.ignored, 2u);
  EXPECT_EQ(s.true_positives + s.false_positives + s.false_negatives, 0u);
  EXPECT_NE(score_report_text(run_of(empty, {s})).find("ignored (outside the scored range): 2\n"), std::string::npos);
}

// Hex in either case, with 0x or (with --hex) without; decimal; comments; a
// trailing name column; blank and comment-only lines skipped.
TEST(ListParsing, ReadsEveryFormOfAnAddress) {
  struct Case {
    const char* text;
    ScoreCategory category;
    bool hex;
    std::vector<std::vector<uint64_t>> lines;
  };
  const Case cases[] = {
      {"0x401000\n\n4198400\n  0XaBc  \n0xFFFFFFFF\n0XFF\n", kStarts, false,
       {{0x401000}, {4198400}, {0xabc}, {0xffffffff}, {0xff}}},
      {"AB\nab\n0xAb\n10\n", kStarts, true, {{0xab}, {0xab}, {0xab}, {0x10}}},
      {"0x10 0x20\n32\t48\r\n", kRanges, false, {{0x10, 0x20}, {32, 48}}},
      {"# made by a tool\n0x1000 main\n0x1010\tSwitchStatement # the switch\n   # indented comment\n", kStarts, false,
       {{0x1000}, {0x1010}}},
      {"0x1000 0x100e main\n0x1010#no name\n", kBlocks, false, {{0x1000, 0x100e}, {0x1010}}},
      {"0x1019 0x1020 0x1027 SwitchStatement's table\n", kJumpTables, false, {{0x1019, 0x1020, 0x1027}}},
      {"0x1000 0x1010 <main> -> <SwitchStatement>\n", kEdges, false, {{0x1000, 0x1010}}},
      {"1000 0x20 x\n\n  ff\t1\r\n", kEdges, true, {{0x1000, 0x20}, {0xff, 1}}},
      {"0x1017 1 2 3 4 5 6 7 8 9 10\n", kJumpTables, false, {{0x1017, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}},
  };
  for (const Case& c : cases) {
    ParsedList parsed = parse_list(c.text, list_shape(c.category), c.hex, kListPath);
    EXPECT_EQ(lines_of(parsed), c.lines) << c.text;
  }
}

// What --hex would change: bare numbers of more than one digit, and whether
// they are all decimal digits (a decimal list given with --hex).
TEST(ListParsing, CountsBareNumbers) {
  auto of = [](const char* text) { return parse_list(text, list_shape(kStarts), true, kListPath); };
  EXPECT_EQ(of("0x10\n7\n0X20\n").bare_numbers(), 0u);
  EXPECT_EQ(of("0x10\n16\n134517120 # 0x99\n").bare_numbers(), 2u);
  EXPECT_TRUE(of("16\n134517120\n").bare_numbers_all_decimal_digits());
  EXPECT_FALSE(of("16\n8049a80\n").bare_numbers_all_decimal_digits());
}

struct MalformedCase {
  const char* name;
  const char* list;
  ScoreCategory category;
  std::size_t line;
  const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedLines : public testing::TestWithParam<MalformedCase> {};

// Read and scored as the verb does, so that errors of either step count:
// each is the list's FaultError, naming its path and the line.
TEST_P(MalformedLines, AreRejectedNamingTheListAndTheLine) {
  const MalformedCase& c = GetParam();
  try {
    score_text(c.list, c.category);
    FAIL() << "accepted: " << c.list;
  } catch (const FaultError& e) {
    EXPECT_EQ(e.fault().shown_file(), kListPath);
    EXPECT_TRUE(e.fault().shown_text().starts_with("line " + std::to_string(c.line) + ": ")) << e.what();
    EXPECT_NE(e.fault().shown_text().find(c.message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()), std::string(kListPath) + ": " + e.fault().shown_text());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, MalformedLines,
    testing::Values(MalformedCase{"HexWithoutPrefix", "0x1000\n\n40100a\n", kStarts, 3, "'40100a' is not an address"},
                    MalformedCase{"PrefixOnly", "0x\n", kStarts, 1, "'0x' is not an address"},
                    MalformedCase{"Negative", "0x1000\n-16\n", kStarts, 2, "'-16' is not an address"},
                    MalformedCase{"PlusSign", "+16\n", kStarts, 1, "'+16' is not an address"},
                    MalformedCase{"TrailingGarbage", "0x1000h\n", kStarts, 1, "'0x1000h' is not an address"},
                    MalformedCase{"DoublePrefix", "0x0x10\n", kStarts, 1, "'0x0x10' is not an address"},
                    MalformedCase{"TooLarge", "0x10000000000000000\n", kStarts, 1, "is not an address"},
                    MalformedCase{"PairWithoutRanges", "0x1000 0x1010\n", kStarts, 1, "expected one address, found 2 addresses"},
                    // A name column is text after the addresses; a field that begins with a digit is a mistyped address.
                    MalformedCase{"NameBeforeTheAddress", "main 0x1000\n", kStarts, 1, "'main' is not an address"},
                    MalformedCase{"MistypedSecondAddress", "0x1000 0x10z0\n", kEdges, 1, "'0x10z0' is not an address"},
                    MalformedCase{"DigitAfterTheAddress", "0x1000 4x\n", kStarts, 1, "'4x' is not an address"},
                    MalformedCase{"BareHexWithoutHex", "0x1000\nAB\n", kStarts, 2, "'AB' is not an address (hex with 0x, or decimal; --hex for bare hex)"},
                    MalformedCase{"BlockEndBeforeStart", "0x1010 0x1000\n", kBlocks, 1, "end 0x1000 is before start 0x1010"},
                    MalformedCase{"BlockOfThreeAddresses", "0x1010 0x1019 0x1020\n", kBlocks, 1, "expected a block's start, or its start and end, found 3 addresses"},
                    MalformedCase{"CfgEdgeWithoutTo", "0x1010 SwitchStatement\n", kCfgEdges, 1, "'SwitchStatement' is not an address"},
                    MalformedCase{"CfgEdgeOfOneAddress", "0x1010\n", kCfgEdges, 1, "expected a block's start and the start of its successor, found 1 address"},
                    MalformedCase{"StartOnlyWithRanges", "0x1000 0x1010\n0x1020\n", kRanges, 2,
                                  "expected a start and an end"},
                    MalformedCase{"ThreeFieldsWithRanges", "1 2 3\n", kRanges, 1, "expected a start and an end"},
                    MalformedCase{"EndBeforeStart", "0x1000 0x100a\n0x20 0x10\n", kRanges, 2,
                                  "end 0x10 is before start 0x20"},
                    MalformedCase{"BadEnd", "0x20 0x3g\n", kRanges, 1, "'0x3g' is not an address"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Categories, WrongEndsSayByHowMuch) {
  const Facts facts = synthetic_facts();
  CategoryScore s = score_list(
      facts, ScoreCategory::ranges,
      parse_list("0x1000 0x1010\n0x1010 0x102d\n0x1030 0x1036\n0x1040 0x1041\n", list_shape(ScoreCategory::ranges), false,
                 kListPath));
  ASSERT_EQ(s.wrong_ends.size(), 2u);
  EXPECT_EQ(s.wrong_ends[0].function, "main");
  EXPECT_EQ(s.wrong_ends[0].listed_end - s.wrong_ends[0].end, 2u);
  EXPECT_EQ(s.wrong_ends[1].function, "NonReturnCall1");
  EXPECT_EQ(static_cast<int64_t>(s.wrong_ends[1].listed_end - s.wrong_ends[1].end), -5);
  std::string report = score_report_text(run_of(facts, {s}));
  EXPECT_NE(report.find("wrong end: 0x1040 NonReturnCall1 listed 0x1041, ends at 0x1046 (-5 bytes)\n"),
            std::string::npos)
      << report;
  auto json = score_json(run_of(facts, {s}));
  EXPECT_EQ(json["ranges"]["wrong_ends"][0]["off_by"], 2);
  EXPECT_EQ(json["scored_range"]["end"], 0x1064);
}

// The score is a function of the list's items: the same lines in any order
// give the same report and the same JSON, whatever repeats or conflicts
// they hold.
TEST(Score, DependsOnTheLinesNotTheirOrder) {
  const Facts facts = synthetic_facts();
  const std::pair<ScoreCategory, std::string> lists[] = {
      {kStarts, "0x1000\n0x1020\n0x1000\n0x5\n0x5\n4096\n"},
      {kRanges, "0x1000 0x1010\n0x1000 0x100e\n0x1000 0x1011\n0x1040 0x1041\n0x1010 0x1010\n"},
      {kBlocks, "0x1010\n0x1010 0x1019\n0x1010 0x1018\n0x1020 0x1025\n0x1020\n0x9999\n"},
      {kCfgEdges, "0x1010 0x1019\n0x1010 0x102c\n0x1010 0x1019\n0x1020 0x1025\n"},
      {kJumpTables, "0x1019 0x1020\n0x1019 0x1027 0x1099\n0x2000 0x1020\n0x1014 0x1020\n"},
      {kEdges, "0x1000 0x1010\n0x1001 0x1010\n0x1006 0x1010\n0x1010 0x1040\n"},
      {kInstructions, kAllInstructions},
  };
  std::mt19937 shuffle_with(7);
  for (const auto& [category, text] : lists) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, next; at < text.size(); at = next + 1) lines.push_back(text.substr(at, (next = text.find('\n', at)) - at));
    auto report = [&, category = category](const std::vector<std::string>& order) {
      std::string joined;
      for (const auto& l : order) joined += l + "\n";
      CategoryScore s = score_text(joined, category);
      return score_report_text(run_of(facts, {s})) + score_json_text(run_of(facts, {s}));
    };
    const std::string as_given = report(lines);
    std::vector<std::string> order = lines;
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(report(order), as_given) << "reversed: " << text;
    for (int round = 0; round < 5; ++round) {
      std::shuffle(order.begin(), order.end(), shuffle_with);
      EXPECT_EQ(report(order), as_given) << "shuffled: " << text;
    }
  }
}

// Two lines for one item: a dispatch's lines join their targets into one
// set; a start given with several ends is one range per end, each wrong one
// named; a block by its start alone and with its end is one block.
TEST(Score, TwoLinesForOneItemFollowOneRule) {
  CategoryScore tables = score_text("0x1019 0x1020\n0x1019 0x1027\n", kJumpTables);
  EXPECT_EQ(tables.true_positives, 1u);
  EXPECT_EQ(tables.duplicates, 1u);
  ASSERT_TRUE(tables.pairs.has_value());
  EXPECT_EQ(tables.pairs->true_positives, 2u);
  CategoryScore missing = score_text("0x1019 0x1020 0x1027\n0x1019 0x1020\n0x1019 0x1033\n", kJumpTables);
  EXPECT_EQ(missing.true_positives, 0u);
  EXPECT_EQ(joined(missing.false_items),
            std::vector<std::string>{"0x1019 with 3 targets inside SwitchStatement +0x9: 0 targets missing, 1 not targets"});
  EXPECT_EQ(missing.pairs->false_positives, 1u);

  CategoryScore ranges = score_text("0x1000 0x1011\n0x1000 0x100e\n0x1000 0x1010\n", kRanges);
  EXPECT_EQ(ranges.true_positives, 1u);
  EXPECT_EQ(ranges.false_positives, 2u);
  ASSERT_EQ(ranges.wrong_ends.size(), 2u);
  EXPECT_EQ(ranges.wrong_ends[0].listed_end, 0x1010u);
  EXPECT_EQ(ranges.wrong_ends[1].listed_end, 0x1011u);

  CategoryScore blocks = score_text("0x1010 0x1019\n0x1010\n", kBlocks);
  EXPECT_EQ(blocks.true_positives, 1u);
  EXPECT_EQ(blocks.duplicates, 1u);
  EXPECT_EQ(blocks.false_positives, 0u);
}

// Every category is scored through its row of traits: the rows stand in
// the enum's order, each under its own names, and a list names its category
// by the name the row gives.
TEST(CategoryTraits, EachCategoryHasItsOwnRow) {
  std::set<std::string> names, json_names;
  for (ScoreCategory c : kScoreCategories) {
    const CategoryTraits& t = traits(c);
    EXPECT_EQ(t.category, c) << t.name;
    EXPECT_EQ(score_category_named(t.name), c) << t.name;
    EXPECT_TRUE(names.insert(t.name).second) << t.name;
    EXPECT_TRUE(json_names.insert(t.json_name).second) << t.json_name;
    ASSERT_NE(t.program_truth, nullptr) << t.name;
  }
  EXPECT_EQ(score_category_named("cfg_edges"), std::nullopt);  // the JSON's name is not the list's
}

// Ignored items are counted once each, like every other item.
TEST(Score, IgnoredItemsCountOnce) {
  CategoryScore s = score_text("0x5\n0x5\n5\n0x2000\n0x1000\n");
  EXPECT_EQ(s.ignored, 2u);
  EXPECT_EQ(s.duplicates, 2u);
}

// An edge listed from a call site reads as the calling function's edge;
// several sites of one caller and callee are one edge.
TEST(Score, EdgeFromACallSiteIsTheCallersEdge) {
  const Facts facts = synthetic_facts();
  CategoryScore s = score_text("0x1001 0x1010\n0x1006 0x1010\n0x1020 0x1040\n0x100c 0x1040\n", kEdges);
  EXPECT_EQ(s.true_positives, 3u);
  EXPECT_EQ(s.false_positives, 0u);
  EXPECT_EQ(s.read_through_alias, 4u);
  EXPECT_NE(score_report_text(run_of(facts, {s})).find("read as their caller's edges: 4 lines whose FROM is a call site"),
            std::string::npos);
  // An address inside a function that is no call site stays what it is.
  CategoryScore inside = score_text("0x1002 0x1010\n", kEdges);
  EXPECT_EQ(inside.read_through_alias, 0u);
  EXPECT_EQ(joined(inside.false_items), std::vector<std::string>{"0x1002 -> 0x1010 from inside main +0x2 to SwitchStatement"});
}

// An edge made at two sites, the first only after a call that never returns
// and the second not, is reached without passing such a call: a tool that
// stops at the call still finds it, so its miss is no miss of that kind.
TEST(Score, EdgeOfTwoSitesIsClassedByEachSite) {
  Found found = synthetic_found();
  // main: je 0x100c; call NonReturnCall1; call SwitchStatement; 0x100c jmp SwitchStatement
  found.functions[0].code = synthetic_code(0x1000, {0x74, 0x0a, 0xe8, 0x39, 0, 0, 0, 0xe8, 0x04, 0, 0, 0, 0xeb, 0x02});
  const Facts facts = build_facts(found);
  ASSERT_EQ(after_noreturn_at(facts, 0x1007), NoReturnClass::sound);
  ASSERT_EQ(after_noreturn_at(facts, 0x100c), NoReturnClass::none);
  CategoryScore s = score_list(facts, kEdges, parse_list("0x1010 0x1040\n", list_shape(kEdges), false, kListPath));
  EXPECT_EQ(joined(s.missed), (std::vector<std::string>{"0x1000 -> 0x1010 main -> SwitchStatement (call)",
                                                         "0x1000 -> 0x1040 main -> NonReturnCall1 (noreturn-call)"}));
  for (const ScoredItem& m : s.missed) EXPECT_EQ(m.after_noreturn, NoReturnClass::none) << m.item;
}

// An edge made after a call whose callee has no return at all, and again
// after one whose callee keeps a return path the program never takes, is
// reached by a sound analysis at its second site: a miss of it is the
// run-time truth's alone, not one a sound analysis shares.
TEST(Score, EdgeOfASoundAndARunTimeSiteIsRunTime) {
  Found found = synthetic_found();
  // main, to 0x1010: je 0x1009; call NonReturnCall1; jmp SwitchStatement;
  // 0x1009 call NonReturnCall2; jmp SwitchStatement. NonReturnCall2 is the
  // function at 0x1030, whose call of printf returns.
  found.functions[0].end = 0x1010;
  found.functions[0].fde = AddressRange{0x1000, 0x1010};
  found.functions[0].code =
      synthetic_code(0x1000, {0x74, 0x07, 0xe8, 0x39, 0, 0, 0, 0xeb, 0x07, 0xe8, 0x22, 0, 0, 0, 0xeb, 0x00});
  found.functions[2].sample = SampleFunction::NonReturnCall2;
  found.gaps.erase(found.gaps.begin());
  found.frame_entries[0] = {0x1000, 0x1010};
  found.file_functions[0] = {0x1000, 0x1010, {"main"}};
  found.file_functions[2] = {0x1030, 0x1036, {"NonReturnCall2"}};
  const Facts facts = build_facts(found);
  ASSERT_EQ(after_noreturn_at(facts, 0x1007), NoReturnClass::sound);
  ASSERT_EQ(after_noreturn_at(facts, 0x100e), NoReturnClass::run_time);
  CategoryScore s = score_list(facts, kEdges, parse_list("0x1000 0x1040\n", list_shape(kEdges), false, kListPath));
  ASSERT_EQ(joined(s.missed), (std::vector<std::string>{"0x1000 -> 0x1010 main -> SwitchStatement (tail-jump)",
                                                         "0x1000 -> 0x1030 main -> NonReturnCall2 (noreturn-call)",
                                                         "0x1010 -> 0x1040 SwitchStatement -> NonReturnCall1 (noreturn-call)"}));
  EXPECT_EQ(s.missed[0].after_noreturn, NoReturnClass::run_time);
}

// A jump table keyed by the table's address reads as its dispatch's.
TEST(Score, JumpTableKeyedByItsAddress) {
  CategoryScore s = score_text("0x2000 0x1020 0x1027\n", kJumpTables);
  EXPECT_EQ(s.true_positives, 1u);
  EXPECT_EQ(s.ignored, 0u);
  EXPECT_EQ(s.read_through_alias, 1u);
}

// A range that ends before it starts is the list's error, found as the list
// is read; an edge to a lower address is none.
TEST(Categories, EndBeforeStartIsAnErrorOfRangesOnly) {
  EXPECT_THROW(parse_list("0x1040 0x1000\n", list_shape(ScoreCategory::ranges), false, kListPath), FaultError);
  EXPECT_EQ(parse_list("0x1040 0x1000\n", list_shape(ScoreCategory::edges), false, kListPath).size(), 1u);
}

}  // namespace
}  // namespace groundtruth
