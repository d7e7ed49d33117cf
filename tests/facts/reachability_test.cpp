// Code that runs only after a call that never returns, by its two readings,
// on a small made-up program built by the model's builder (i386 code):
//
//   main                   0x1000  call NonReturnCallTestEasy; jmp 0x1007; 0x1007 ret
//   NonReturnCall1         0x1020  call NonReturnCall2; ret
//   NonReturnCall2         0x1030  call NonReturnCall1; ret
//   NonReturnCallTestEasy  0x1040  call exit
//   NonReturnCallTestHard  0x1050  call NonReturnCall1; ret
//
// NonReturnCallTestEasy has no path to a return: a sound analysis of the
// code finds that main's jump and return never run. NonReturnCall1 and
// NonReturnCall2 keep their returns, which only the program's run-time
// truth (they call each other until one calls exit) says are never reached.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "facts_builder.h"
#include "manifest.h"
#include "category_traits.h"
#include "list_scoring.h"
#include "score_report.h"
#include "score_run_of.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

Facts calls_that_never_return() {
  using F = SampleFunction;
  Found f;
  f.file.elf_class = 32;
  f.file.arch = Arch::i386;
  f.located_by = LocatedBy::symbol_table;
  f.functions = {
      {F::main, 0x1000, 0x1008, std::nullopt, synthetic_code(0x1000, {0xe8, 0x3b, 0, 0, 0, 0xeb, 0x00, 0xc3})},
      {F::NonReturnCall1, 0x1020, 0x1026, std::nullopt, synthetic_code(0x1020, {0xe8, 0x0b, 0, 0, 0, 0xc3})},
      {F::NonReturnCall2, 0x1030, 0x1036, std::nullopt, synthetic_code(0x1030, {0xe8, 0xeb, 0xff, 0xff, 0xff, 0xc3})},
      {F::NonReturnCallTestEasy, 0x1040, 0x1045, std::nullopt, synthetic_code(0x1040, {0xe8, 0xbb, 0x1f, 0, 0})},
      {F::NonReturnCallTestHard, 0x1050, 0x1056, std::nullopt, synthetic_code(0x1050, {0xe8, 0xcb, 0xff, 0xff, 0xff, 0xc3})},
  };
  f.library_functions = {{0x3000, "exit"}};
  return build_facts(f);
}

std::string shadow(const BasicBlock& b) {
  if (!b.only_after_noreturn_call) return "-";
  std::ostringstream out;
  out << std::hex << b.only_after_noreturn_call->from << (b.only_after_noreturn_call->sound ? " sound" : " run-time");
  return out.str();
}

TEST(Reachability, EachBlockSaysWhereItRunsOnlyAfterANonReturningCall) {
  Facts facts = calls_that_never_return();
  std::vector<std::string> blocks;
  for (const auto& b : facts.blocks()) {
    std::ostringstream line;
    line << std::hex << b.start << "-" << b.end << ": " << shadow(b);
    blocks.push_back(line.str());
  }
  EXPECT_EQ(blocks, (std::vector<std::string>{
                        "1000-1007: 1005 sound",     // the jump after the call of Easy
                        "1007-1008: 1007 sound",     // the return, reached only by that jump
                        "1020-1026: 1025 run-time",  // the returns after the pair's calls
                        "1030-1036: 1035 run-time",
                        "1040-1045: -",              // the call of exit ends its block
                        "1050-1056: 1055 run-time",
                    }));
  std::vector<bool> returns;
  for (const auto& f : facts.functions()) returns.push_back(f.has_return_path);
  // main's only return lies after its call of Easy.
  EXPECT_EQ(returns, (std::vector<bool>{false, true, true, false, true}));
}

TEST(Reachability, TheManifestCarriesBothReadings) {
  nlohmann::json m = nlohmann::json::parse(manifest_text(calls_that_never_return(), "sample-made-up"));
  EXPECT_EQ(m["blocks"][0]["only_after_noreturn_call"], nlohmann::json::parse(R"({"from": 4101, "sound": true})"));
  EXPECT_EQ(m["blocks"][2]["only_after_noreturn_call"], nlohmann::json::parse(R"({"from": 4133, "sound": false})"));
  EXPECT_TRUE(m["blocks"][4]["only_after_noreturn_call"].is_null());
  EXPECT_EQ(m["non_returning"], nlohmann::json::parse(R"([
      {"name": "NonReturnCall1", "start": 4128, "has_return_path": true},
      {"name": "NonReturnCall2", "start": 4144, "has_return_path": true},
      {"name": "NonReturnCallTestEasy", "start": 4160, "has_return_path": false},
      {"name": "NonReturnCallTestHard", "start": 4176, "has_return_path": true}])"));
}

// What a path meets where the code does not say where control goes: a
// callee whose only exit is an indirect jump nothing resolves may come back
// (through a jump to its caller's return address), and so may a tail jump
// into the C library; the code after their calls is no shadow of theirs.
TEST(Reachability, CallsOfCodeThatMayComeBackCastNoShadow) {
  using F = SampleFunction;
  Found f;
  f.file.elf_class = 32;
  f.file.arch = Arch::i386;
  f.functions = {
      // TailCallee: jmp *eax. TailCaller: call TailCallee; ret.
      {F::TailCallee, 0x1000, 0x1002, std::nullopt, synthetic_code(0x1000, {0xff, 0xe0})},
      {F::TailCaller, 0x1010, 0x1016, std::nullopt, synthetic_code(0x1010, {0xe8, 0xeb, 0xff, 0xff, 0xff, 0xc3})},
      // DataInText: jmp printf (0x3010). main: call DataInText; ret.
      {F::DataInText, 0x1020, 0x1025, std::nullopt, synthetic_code(0x1020, {0xe9, 0xeb, 0x1f, 0, 0})},
      {F::main, 0x1030, 0x1036, std::nullopt, synthetic_code(0x1030, {0xe8, 0xeb, 0xff, 0xff, 0xff, 0xc3})},
  };
  f.library_functions = {{0x3010, "printf"}};
  Facts facts = build_facts(f);
  for (const auto& fn : facts.functions()) {
    SCOPED_TRACE(fn.label());
    EXPECT_TRUE(fn.has_return_path);
    for (const auto& b : fn.blocks) EXPECT_EQ(shadow(b), "-");
  }
}

CategoryScore score(const Facts& facts, ScoreCategory c, const char* text,
                    ScoreReading reading = ScoreReading::run_time) {
  return score_list(facts, c, parse_list(text, list_shape(c), false, "list"), ScoreScope::program, reading);
}

// What a sound recursive descent lists (it stops after the call of Easy
// only) and what one that knows the run-time truth lists (it stops after
// every call of a nonret function): each misses its own part of the code,
// and the report tells the two apart.
TEST(Reachability, TheScoreSeparatesCodeAfterCallsThatNeverReturn) {
  const Facts facts = calls_that_never_return();
  const char* sound = "0x1000\n0x1020\n0x1025\n0x1030\n0x1035\n0x1040\n0x1050\n0x1055\n";
  const char* run_time = "0x1000\n0x1020\n0x1030\n0x1040\n0x1050\n";
  CategoryScore a = score(facts, ScoreCategory::instructions, sound);
  CategoryScore b = score(facts, ScoreCategory::instructions, run_time);
  EXPECT_EQ(a.missed_after_noreturn(NoReturnClass::sound), 2u);
  EXPECT_EQ(a.missed_after_noreturn(NoReturnClass::run_time), 0u);
  EXPECT_EQ(b.missed_after_noreturn(NoReturnClass::sound), 2u);
  EXPECT_EQ(b.missed_after_noreturn(NoReturnClass::run_time), 3u);
  EXPECT_EQ(score_report_text(run_of(facts, {b})), R"(scope program: 0x1000..0x1056 (first function start to the end of number)
reading run-time: the non-returning functions are those the program never comes back from when it runs; the code after their calls is scored as the file holds it, and marked

instructions:
true positives:  5
false positives: 0
false negatives: 5
precision: 1.0000
recall:    0.5000
F1:        0.6667
ignored (outside the scored range): 0
only after a call that never returns: missed 5 (2 also to a sound analysis), false 0
missed: 0x1005 main +0x5 (only after a call that never returns)
missed: 0x1007 main +0x7 (only after a call that never returns)
missed: 0x1025 NonReturnCall1 +0x5 (only after a call that never returns at run time)
missed: 0x1035 NonReturnCall2 +0x5 (only after a call that never returns at run time)
missed: 0x1055 NonReturnCallTestHard +0x5 (only after a call that never returns at run time)
)");
  // A tool that ends main's first block at the call: its wrong end is there.
  CategoryScore blocks = score(facts, ScoreCategory::blocks, "0x1000 0x1005\n0x1020 0x1025\n0x1030\n0x1040\n0x1050\n");
  ASSERT_EQ(blocks.wrong_ends.size(), 2u);
  EXPECT_EQ(blocks.wrong_ends[0].after_noreturn, NoReturnClass::sound);
  EXPECT_EQ(blocks.wrong_ends[1].after_noreturn, NoReturnClass::run_time);
  EXPECT_EQ(blocks.missed_after_noreturn(NoReturnClass::sound), 1u);  // the block of main's return

  // The functions that keep a return path the program never takes: a tool
  // that finds them returning reads the code soundly.
  CategoryScore nonret = score(facts, ScoreCategory::non_returning, "0x1040\n");
  EXPECT_EQ(nonret.missed_after_noreturn(NoReturnClass::run_time), 3u);
  std::string text = score_report_text(run_of(facts, {nonret}));
  EXPECT_NE(text.find("missed with a return path the program never takes: 3 (a sound analysis finds them returning; "
                      "--reading sound scores by that)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("missed: 0x1020 NonReturnCall1 (has a return path the program never takes)\n"), std::string::npos)
      << text;
}

// The sound reading scores what a sound analysis lists as right: only the
// functions without a return path (main's only return follows its call of
// Easy) never return, and the code after calls of them is not reached, so
// that it is neither missed when left out nor false when listed. Each list is
// scored by both readings.
struct ReadingCase {
  const char* name;
  ScoreCategory category;
  const char* list;
  ScoreReading reading;
  std::size_t tp, fp, fn, unreached_listed, unreached_truth;
};

void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }

class Readings : public testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, ScoreWhatEachReadingSees) {
  const ReadingCase& c = GetParam();
  CategoryScore s = score(calls_that_never_return(), c.category, c.list, c.reading);
  EXPECT_EQ(s.reading, c.reading);
  EXPECT_EQ(s.true_positives, c.tp);
  EXPECT_EQ(s.false_positives, c.fp);
  EXPECT_EQ(s.false_negatives, c.fn);
  EXPECT_EQ(s.unreached.size(), c.unreached_listed);
  EXPECT_EQ(s.unreached_truth, c.unreached_truth);
}

constexpr auto kSound = ScoreReading::sound;
constexpr auto kRunTime = ScoreReading::run_time;
constexpr const char* kSoundDescent = "0x1000\n0x1020\n0x1025\n0x1030\n0x1035\n0x1040\n0x1050\n0x1055\n";
constexpr const char* kEverything = "0x1000\n0x1005\n0x1007\n0x1020\n0x1025\n0x1030\n0x1035\n0x1040\n0x1050\n0x1055\n";
// Blocks as a sound analysis cuts them: main's first ends at the call of Easy.
constexpr const char* kSoundBlocks = "0x1000 0x1005\n0x1020 0x1026\n0x1030 0x1036\n0x1040 0x1045\n0x1050 0x1056\n";
// The same with the code after that call listed too, as a linear sweep sees it.
constexpr const char* kSplitBlocks =
    "0x1000 0x1005\n0x1005 0x1007\n0x1007 0x1008\n0x1020 0x1026\n0x1030 0x1036\n0x1040 0x1045\n0x1050 0x1056\n";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lists, Readings,
    testing::Values(
        //          name                         category                      list               reading   tp fp fn unreached: listed, truth
        ReadingCase{"NoReturnPathSound",         ScoreCategory::non_returning, "0x1000\n0x1040\n", kSound,    2, 0, 0, 0, 0},
        ReadingCase{"NoReturnPathRunTime",       ScoreCategory::non_returning, "0x1000\n0x1040\n", kRunTime,  1, 1, 3, 0, 0},
        // The pair and Hard keep a return path: false to the sound reading.
        ReadingCase{"AllFourSound",              ScoreCategory::non_returning, "0x1020\n0x1030\n0x1040\n0x1050\n",
                                                                                                   kSound,    1, 3, 1, 0, 0},
        ReadingCase{"SoundDescentSound",         ScoreCategory::instructions,  kSoundDescent,      kSound,    8, 0, 0, 0, 2},
        ReadingCase{"SoundDescentRunTime",       ScoreCategory::instructions,  kSoundDescent,      kRunTime,  8, 0, 2, 0, 0},
        ReadingCase{"SweepSound",                ScoreCategory::instructions,  kEverything,        kSound,    8, 0, 0, 2, 2},
        ReadingCase{"SoundBlocksSound",          ScoreCategory::blocks,        kSoundBlocks,       kSound,    5, 0, 0, 0, 2},
        ReadingCase{"SplitBlocksSound",          ScoreCategory::blocks,        kSplitBlocks,       kSound,    5, 0, 0, 2, 2},
        // By the run-time truth main's first block runs on to its jump.
        ReadingCase{"SplitBlocksRunTime",        ScoreCategory::blocks,        kSplitBlocks,       kRunTime,  5, 2, 1, 0, 0},
        // main's jump and the fall-through from its first block lie after the call.
        ReadingCase{"CfgEdgesSound",             ScoreCategory::cfg_edges,     "0x1000 0x1007\n",  kSound,    0, 0, 0, 1, 1},
        ReadingCase{"CfgEdgesRunTime",           ScoreCategory::cfg_edges,     "0x1000 0x1007\n",  kRunTime,  1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The report says which reading it scored by, and names what it did not score.
TEST(Readings, TheReportSaysWhichAndWhatWasNotReached) {
  const Facts facts = calls_that_never_return();
  std::string text = score_report_text(run_of(facts, {score(facts, ScoreCategory::instructions, kEverything, kSound)}));
  EXPECT_NE(text.find("\nreading sound: "), std::string::npos) << text;
  EXPECT_NE(text.find("not reached by a sound analysis, not scored: listed 2, of the truth 2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("not reached: 0x1005 main +0x5\n"), std::string::npos) << text;
  std::string four = score_report_text(
      run_of(facts, {score(facts, ScoreCategory::non_returning, "0x1020\n0x1030\n0x1040\n0x1050\n", kSound)}));
  EXPECT_NE(four.find("false with a return path the program never takes: 3 (they never return at run time; "
                      "--reading run-time scores by that)\n"),
            std::string::npos)
      << four;
}

}  // namespace
}  // namespace groundtruth
