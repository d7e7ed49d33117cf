// Lists with known answers against a small made-up deliverable, read and
// scored as `groundtruth score` does: parse_list, then score_category.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "score_categories.h"
#include "score_list.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

// Turns a list given as text into a score against the synthetic facts, and checks the counts,
// ratios, wording and errors that come back. Two tables drive most of it: ScoreCase rows hold
// lists that score, and MalformedCase rows hold lists that must be refused with a line number;
// both go through score_text. The remaining tests call parse_list, score_category or a report
// writer directly, where they need changed facts, wrong ends or a parser option. The only shared
// state is one constant set of facts, so the tests can run in any order.
CategoryScore score_text(const std::string& text, ScoreCategory category = ScoreCategory::starts) {
  // Built on the first call and constant from then on, so every row is scored against the same
  // facts. A test that has to change them makes its own copy.
  static const Facts facts = synthetic_facts();
  // The category is used twice: list_shape sets how many fields a line may hold, and
  // score_category decides what they are compared with. With false as the last argument, a number
  // without 0x is decimal.
  return score_category(facts, category, parse_list(text, list_shape(category), false));
}

// "item where" for each miss or false item, in the score's order.
std::vector<std::string> joined(const std::vector<ScoredItem>& items) {
  std::vector<std::string> out;
  // Both halves go into one string, so a single vector comparison checks text, count and order. An
  // item "0x1010" at "SwitchStatement" becomes "0x1010 SwitchStatement".
  for (const auto& i : items) out.push_back(i.item + " " + i.where);
  return out;
}

constexpr auto kStarts = ScoreCategory::starts;
constexpr auto kRanges = ScoreCategory::ranges;
constexpr auto kInstructions = ScoreCategory::instructions;
constexpr auto kJumpTables = ScoreCategory::jump_tables;
constexpr auto kEdges = ScoreCategory::edges;
constexpr auto kNonReturning = ScoreCategory::non_returning;

// Every category on the made-up deliverable: main 0x1000 (instructions at
// 0x1000, 0x1002, 0x1007), SwitchStatement 0x1010 (its table at 0x1017 to
// 0x1020 and 0x1028), DataInText 0x1040 (non-returning here), number at
// 0x1050; calls main -> SwitchStatement, jump main -> DataInText,
// SwitchStatement -> DataInText.
struct ScoreCase {
  // Becomes part of the GoogleTest name through the lambda that ends the table, so it must be
  // unique there and hold only letters, digits and underscores.
  const char* name;
  ScoreCategory category;
  const char* list;
  // Two sums help when adding a row. tp + fn is the number of true items in the category, 3 for
  // starts. tp + fp + ignored + duplicates is the number of lines that are not blank:
  // InstructionInFillAndNumber has 4 + 2 + 0 + 1 = 7.
  std::size_t tp, fp, fn, ignored, duplicates;
  // Precision is tp / (tp + fp), recall is tp / (tp + fn) and F1 is 2tp / (2tp + fp + fn).
  // OneMissing gives 2/2, 2/3 and 4/5. A list with no scored line would divide by zero for
  // precision, and the rows expect 0 there.
  double precision, recall, f1;
  // Holds fn entries in ascending address order.
  std::vector<std::string> missed;       // "item where"
  // Holds fp entries. An address inside a function or number carries its offset from the start:
  // 0x1020 in SwitchStatement, which starts at 0x1010, is +0x10.
  std::vector<std::string> false_items;  // "item where"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ScoreCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ScoreCase& c, std::ostream* os) { *os << c.name; }

// Needs no set-up of its own; it only ties the row type to the tests, and each row runs as a
// separate test.
class KnownAnswers : public testing::TestWithParam<ScoreCase> {};

TEST_P(KnownAnswers, CountsRatiosAndListings) {
  const ScoreCase& c = GetParam();
  CategoryScore s = score_text(c.list, c.category);
  EXPECT_EQ(s.category, c.category);
  // These are EXPECT checks rather than ASSERT, so one wrong count doesn't hide the others or the
  // listings below.
  EXPECT_EQ(s.true_positives, c.tp);
  EXPECT_EQ(s.false_positives, c.fp);
  EXPECT_EQ(s.false_negatives, c.fn);
  EXPECT_EQ(s.ignored, c.ignored);
  EXPECT_EQ(s.duplicates, c.duplicates);
  // Allows a few units in the last place, because a ratio such as 6.0 / 7 may be reached by other
  // steps in the scorer and differ in its last bit.
  EXPECT_DOUBLE_EQ(s.precision, c.precision);
  EXPECT_DOUBLE_EQ(s.recall, c.recall);
  EXPECT_DOUBLE_EQ(s.f1, c.f1);
  // Compares whole vectors, so the order of the items matters as well as their text.
  EXPECT_EQ(joined(s.missed), c.missed);
  EXPECT_EQ(joined(s.false_items), c.false_items);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, KnownAnswers,
    testing::Values(
        //       name                           category  list                                   tp fp fn ign dup  precision recall   F1
        ScoreCase{"AllCorrect",                  kStarts, "0x1000\n0x1010\n0x1040\n",             3, 0, 0, 0, 0, 1,       1,       1, {}, {}},
        ScoreCase{"AllCorrectInAnyOrderAndForm", kStarts, "4160\n0X1000\n  0x1010\t\r\n",         3, 0, 0, 0, 0, 1,       1,       1, {}, {}},
        ScoreCase{"OneMissing",                  kStarts, "0x1000\n0x1040\n",                     2, 0, 1, 0, 0, 1,       2.0 / 3, 0.8, {"0x1010 SwitchStatement"}, {}},
        ScoreCase{"OneFalseStart",               kStarts, "0x1000\n0x1010\n0x1020\n0x1040\n",     3, 1, 0, 0, 0, 0.75,    1,       6.0 / 7, {},
                  {"0x1020 inside SwitchStatement +0x10"}},
        // Below the first function, and the first byte past number: not scored.
        ScoreCase{"OutsideTheRangeIsIgnored",    kStarts, "0xfff\n0x1000\n0x1010\n0x1040\n0x1064\n0xffffffff\n",
                                                                                                 3, 0, 0, 3, 0, 1,       1,       1, {}, {}},
        // Data and fill are inside the program's code range, so starts there
        // are false; the last byte of number is still scored.
        ScoreCase{"StartsInNumberAndFillAreFalse", kStarts, "0x1000\n0x100c\n0x1010\n0x1040\n0x1050\n0x1063\n",
                                                                                                 3, 3, 0, 0, 0, 0.5,     1,       2.0 / 3, {},
                  {"0x100c in the fill after main", "0x1050 in number +0x0", "0x1063 in number +0x13"}},
        ScoreCase{"EmptyListFindsNothing",       kStarts, "\n\n",                                   0, 0, 3, 0, 0, 0,       0,       0,
                  {"0x1000 main", "0x1010 SwitchStatement", "0x1040 DataInText"}, {}},
        ScoreCase{"OnlyOutsideAddresses",        kStarts, "0x10\n0x2000\n",                         0, 0, 3, 2, 0, 0,       0,       0,
                  {"0x1000 main", "0x1010 SwitchStatement", "0x1040 DataInText"}, {}},
        ScoreCase{"InstructionsAll",             kInstructions, "0x1000\n0x1002\n0x1007\n0x1040\n",  4, 0, 0, 0, 0, 1,       1,       1, {}, {}},
        ScoreCase{"InstructionInsideAnother",    kInstructions, "0x1000\n0x1003\n0x1007\n0x1040\n0x2\n",
                                                                                                 3, 1, 1, 1, 0, 0.75,    0.75,    0.75,
                  {"0x1002 main +0x2"}, {"0x1003 inside main +0x3"}},
        ScoreCase{"InstructionInFillAndNumber",  kInstructions, "0x1000\n0x1002\n0x1007\n0x1040\n0x100c\n0x1054\n0x1000\n",
                                                                                                 4, 2, 0, 0, 1, 2.0 / 3, 1,       0.8, {},
                  {"0x100c in the fill after main", "0x1054 in number +0x4"}},
        // Targets in any order and repeated: the set counts.
        ScoreCase{"TableAsASet",                 kJumpTables, "0x1017 0x1028 0x1020 0x1028\n",       1, 0, 0, 0, 0, 1,       1,       1, {}, {}},
        ScoreCase{"TableTargetMissing",          kJumpTables, "0x1017 0x1020\n",                     0, 1, 1, 0, 0, 0,       0,       0,
                  {"0x1017 with 2 targets inside SwitchStatement +0x7"},
                  {"0x1017 with 1 targets inside SwitchStatement +0x7: 1 targets missing, 0 not targets"}},
        ScoreCase{"TableAtNoDispatch",           kJumpTables, "0x1017 0x1020 0x1028\n0x1012 0x1020\n0x9 0x1\n",
                                                                                                 1, 1, 0, 1, 0, 0.5,     1,       2.0 / 3, {},
                  {"0x1012 with 1 targets inside SwitchStatement +0x2: no table dispatches there"}},
        ScoreCase{"EdgesAll",                    kEdges, "0x1000 0x1010\n0x1000 0x1040\n0x1010 0x1040\n",
                                                                                                 3, 0, 0, 0, 0, 1,       1,       1, {}, {}},
        // An edge to the C library is outside the program: ignored.
        ScoreCase{"EdgeReversedAndEdgeOut",      kEdges, "0x1010 0x1000\n0x1000 0x1040\n0x1000 0x3000\n",
                                                                                                 1, 1, 2, 1, 0, 0.5,     1.0 / 3, 0.4,
                  {"0x1000 -> 0x1010 main -> SwitchStatement (call)",
                   "0x1010 -> 0x1040 SwitchStatement -> DataInText (noreturn-call)"},
                  {"0x1010 -> 0x1000 from SwitchStatement to main"}},
        ScoreCase{"NonReturning",                kNonReturning, "0x1040\n0x1000\n",                 1, 1, 0, 0, 0, 0.5,     1,       2.0 / 3, {},
                  {"0x1000 inside main +0x0"}},
        ScoreCase{"RangesExact",                 kRanges, "0x1000 0x100a\n0x1010 0x1031\n0x1040 0x1049\n0x1010 0x1010\n",
                                                                                                 3, 0, 0, 1, 0, 1,       1,       1, {}, {}},
        ScoreCase{"RangeWithTheFill",            kRanges, "0x1000 0x1010\n0x1010 0x1031\n0x1040 0x1049\n",
                                                                                                 2, 1, 1, 0, 0, 2.0 / 3, 2.0 / 3, 2.0 / 3,
                  {"0x1000 0x100a main"}, {"0x1000 0x1010 inside main +0x0"}},
        // A range counts only with both ends right: a right start is not enough.
        ScoreCase{"RangesNeedBothEnds",          kRanges, "0x1000 0x100a\n0x1010 0x1040\n0x1040 0x1048\n",
                                                                                                 1, 2, 2, 0, 0, 1.0 / 3, 1.0 / 3, 1.0 / 3,
                  {"0x1010 0x1031 SwitchStatement", "0x1040 0x1049 DataInText"},
                  {"0x1010 0x1040 inside SwitchStatement +0x0", "0x1040 0x1048 inside DataInText +0x0"}},
        // A zero-length range is no claim about a function: ignored, and its function missed.
        ScoreCase{"ZeroLengthRangeIsIgnored",    kRanges, "0x1000 0x100a\n0x1010 0x1010\n0x1040 0x1049\n",
                                                                                                 2, 0, 1, 1, 0, 1,       2.0 / 3, 0.8,
                  {"0x1010 0x1031 SwitchStatement"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Score, RepeatedAddressCountsOnce) {
  // Repeats are found by value, not by spelling: 4096 is 0x1000. The first 0x1000 is a hit and two
  // lines repeat it; the first 0x1020 is false and one line repeats it, which makes 3 duplicates.
  CategoryScore s = score_text("0x1000\n4096\n0x1000\n0x1020\n0x1020\n");
  EXPECT_EQ(s.true_positives, 1u);
  EXPECT_EQ(s.false_positives, 1u);
  EXPECT_EQ(s.duplicates, 3u);
}

TEST(Score, ReportNamesMissesFalseStartsAndIgnored) {
  // Of the four lines, 0x1000 and 0x1040 are hits, 0x1020 is false and 0x5 lies below the range;
  // 0x1010 is missing. Precision and recall are both 2/3, and F1 is 4/6.
  std::string report = format_scores(synthetic_facts(), {score_text("0x1000\n0x1020\n0x1040\n0x5\n")});
  // Each piece is searched for separately, so their order in the report isn't checked here. The
  // newline at the end of each fixes where the line stops, so 0.6667 can't pass as the start of a
  // longer number.
  for (const char* line : {"scored range: 0x1000..0x1064 (first function start to the end of number)\n",
                           "\nstarts:\n", "true positives:  2\n", "false positives: 1\n", "false negatives: 1\n",
                           "precision: 0.6667\n", "recall:    0.6667\n", "F1:        0.6667\n",
                           "ignored (outside the scored range): 1\n", "missed: 0x1010 SwitchStatement\n",
                           "false: 0x1020 inside SwitchStatement +0x10\n"})
    EXPECT_NE(report.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << report;
  // No address is repeated in this list, and the report leaves the duplicate line out instead of
  // printing a zero.
  EXPECT_EQ(report.find("duplicate lines"), std::string::npos) << report;
}

// Without a number the scored range ends with the last function.
TEST(Score, ScoredRangeEndsWithNumberOrTheLastFunction) {
  // A copy of its own, because the test removes number from it.
  Facts facts = synthetic_facts();
  // The end is exclusive: number starts at 0x1050 and has 20 bytes, so 0x1050 + 0x14 = 0x1064.
  EXPECT_EQ(scored_range(facts).end, 0x1064u);
  facts.number.reset();
  // With number gone, the end of DataInText, the last function, closes the range.
  EXPECT_EQ(scored_range(facts).end, 0x1049u);
  auto lines = parse_list("0x1000\n0x1049\n", list_shape(ScoreCategory::starts), false);
  // 0x1049 is the first address past the range and is ignored, while 0x1000 is still scored. With
  // number present, 0x1049 would lie inside the range.
  EXPECT_EQ(score_category(facts, ScoreCategory::starts, lines).ignored, 1u);
}

// The scored range starts at the first function, so without functions there is no range to score
// or to report.
TEST(Score, NoFunctionsIsAnError) {
  Facts empty;
  // The list is empty as well, so the error can only come from the facts and not from a bad line.
  EXPECT_THROW(score_category(empty, ScoreCategory::starts, {}), std::invalid_argument);
  EXPECT_THROW(format_scores(empty, {}), std::invalid_argument);
}

TEST(StartList, ParsesHexDecimalAndRanges) {
  // 4198400 is 0x401000 in decimal, so the first two entries hold the same address. The parser
  // keeps both; counting repeats is left to the scorer.
  auto starts = parse_list("0x401000\n\n4198400\n  0XaBc  \n", list_shape(ScoreCategory::starts), false);
  // ASSERT stops the test here if the size is wrong, since the checks below index the vector.
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[0].fields, std::vector<uint64_t>{0x401000u});
  EXPECT_EQ(starts[1].fields, std::vector<uint64_t>{4198400u});
  EXPECT_EQ(starts[2].fields, std::vector<uint64_t>{0xabcu});
  EXPECT_EQ(starts[2].line, 4u);  // the blank line still counts

  // A space or a tab may separate the fields, and a carriage return before the newline is not part
  // of the last one.
  auto ranges = parse_list("0x10 0x20\n32\t48\r\n", list_shape(ScoreCategory::ranges), false);
  ASSERT_EQ(ranges.size(), 2u);
  // The extra parentheses keep the comma inside the braces from being taken as one between macro
  // arguments.
  EXPECT_EQ(ranges[1].fields, (std::vector<uint64_t>{32, 48}));
}

struct MalformedCase {
  const char* name;
  const char* list;
  ScoreCategory category;
  // Counted from 1 with blank lines included: HexWithoutPrefix has its bad line third, after a
  // blank one.
  std::size_t line;
  // Only a part of the error text, searched for anywhere in it.
  const char* message;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }

class MalformedLines : public testing::TestWithParam<MalformedCase> {};

// Read and scored as the verb does, so that errors of either step count.
TEST_P(MalformedLines, AreRejectedNamingTheLine) {
  const MalformedCase& c = GetParam();
  // A try block instead of EXPECT_THROW, because the line number and the text of the error are
  // checked too. An exception of another type isn't caught here and fails the test.
  try {
    score_text(c.list, c.category);
    // Reached only when nothing was thrown. FAIL records the failure and returns, so it doesn't
    // end up in the handler below.
    FAIL() << "accepted: " << c.list;
  } catch (const StartListError& e) {
    EXPECT_EQ(e.line(), c.line);
    std::string what = e.what();
    EXPECT_TRUE(what.starts_with("line " + std::to_string(c.line) + ": ")) << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
  }
}

// In HexWithoutPrefix the digits are read as decimal, so the letter at the end is the fault.
// TooLarge is 2 to the power 64, one more than a uint64_t can hold. The pair rows show that the
// same two fields are right for ranges and wrong for starts.
INSTANTIATE_TEST_SUITE_P(
    Lists, MalformedLines,
    testing::Values(MalformedCase{"HexWithoutPrefix", "0x1000\n\n40100a\n", kStarts, 3, "'40100a' is not an address"},
                    MalformedCase{"PrefixOnly", "0x\n", kStarts, 1, "'0x' is not an address"},
                    MalformedCase{"Negative", "0x1000\n-16\n", kStarts, 2, "'-16' is not an address"},
                    MalformedCase{"PlusSign", "+16\n", kStarts, 1, "'+16' is not an address"},
                    MalformedCase{"TrailingGarbage", "0x1000h\n", kStarts, 1, "'0x1000h' is not an address"},
                    MalformedCase{"DoublePrefix", "0x0x10\n", kStarts, 1, "'0x0x10' is not an address"},
                    MalformedCase{"TooLarge", "0x10000000000000000\n", kStarts, 1, "is not an address"},
                    MalformedCase{"PairWithoutRanges", "0x1000 0x1010\n", kStarts, 1, "expected one address"},
                    MalformedCase{"StartOnlyWithRanges", "0x1000 0x1010\n0x1020\n", kRanges, 2,
                                  "expected a start and an end"},
                    MalformedCase{"ThreeFieldsWithRanges", "1 2 3\n", kRanges, 1, "expected a start and an end"},
                    MalformedCase{"EndBeforeStart", "0x1000 0x100a\n0x20 0x10\n", kRanges, 2,
                                  "end 0x10 is not after start 0x20"},
                    MalformedCase{"BadEnd", "0x20 0x3g\n", kRanges, 1, "'0x3g' is not an address"}),
    [](const auto& info) { return std::string(info.param.name); });

// A range with a right start and a wrong end is also recorded with the distance between the two
// ends: 0x1010 against 0x100a is 6 bytes too long, and 0x1044 against 0x1049 is 5 too short.
TEST(Categories, WrongEndsSayByHowMuch) {
  CategoryScore s = score_category(synthetic_facts(), ScoreCategory::ranges,
                                   parse_list("0x1000 0x1010\n0x1010 0x1031\n0x1040 0x1044\n", list_shape(ScoreCategory::ranges), false));
  ASSERT_EQ(s.wrong_ends.size(), 2u);
  EXPECT_EQ(s.wrong_ends[0].function, "main");
  EXPECT_EQ(s.wrong_ends[0].listed_end - s.wrong_ends[0].end, 6u);
  EXPECT_EQ(s.wrong_ends[1].function, "DataInText");
  // The ends are unsigned, so a listed end that is too low wraps round to a huge value; the cast
  // turns it back into -5.
  EXPECT_EQ(static_cast<int64_t>(s.wrong_ends[1].listed_end - s.wrong_ends[1].end), -5);
  std::string report = format_scores(synthetic_facts(), {s});
  EXPECT_NE(report.find("wrong end: 0x1040 DataInText listed 0x1044, ends at 0x1049 (-5 bytes)\n"), std::string::npos)
      << report;
  auto json = scores_json(synthetic_facts(), {s});
  // In the JSON the distance is a signed number, and the addresses are numbers too, not hex
  // strings.
  EXPECT_EQ(json["ranges"]["wrong_ends"][0]["off_by"], 6);
  EXPECT_EQ(json["scored_range"]["end"], 0x1064);
}

TEST(Categories, EndBeforeStartIsAnError) {
  // An end below the start refuses the whole list, whereas an end equal to the start only has that
  // line ignored. Parsing happens inside the macro, so the error may come from either step.
  EXPECT_THROW(score_category(synthetic_facts(), ScoreCategory::ranges,
                              parse_list("0x1040 0x1000\n", list_shape(ScoreCategory::ranges), false)),
               StartListError);
}

TEST(ListParsing, HexReadsBareNumbersAndShapesAreKept) {
  auto lines = parse_list("1000 0x20\n\n  ff\t1\r\n", {2, 2, "two"}, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].fields, (std::vector<uint64_t>{0x1000, 0x20}));
  EXPECT_EQ(lines[1].line, 3u);
  EXPECT_EQ(lines[1].fields, (std::vector<uint64_t>{0xff, 1}));
  // One field is what this shape asks for, so the error is about the number: ff without a prefix
  // isn't decimal.
  EXPECT_THROW(parse_list("ff\n", {1, 1, "one"}, false), StartListError);
  // A dispatch address alone is refused, since a jump table line needs at least one target.
  EXPECT_THROW(parse_list("0x1017\n", list_shape(ScoreCategory::jump_tables), false), StartListError);
  // One dispatch and ten targets make 11 fields, so a table line may be far longer than a pair.
  EXPECT_EQ(parse_list("0x1017 1 2 3 4 5 6 7 8 9 10\n", list_shape(ScoreCategory::jump_tables), false)[0].fields.size(),
            11u);
  // 16 could mean 16 or 0x16, so it counts as bare.
  EXPECT_TRUE(has_bare_numbers("0x10\n16\n"));
  // 7 has the same value in decimal and hex, so it doesn't count, and 0X is as good a prefix as
  // 0x.
  EXPECT_FALSE(has_bare_numbers("0x10\n7\n0X20\n"));
}

}  // namespace
}  // namespace groundtruth
