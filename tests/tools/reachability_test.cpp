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

CategoryScore score(const Facts& facts, ScoreCategory c, const char* text) {
  return score_list(facts, c, parse_list(text, list_shape(c), false, "list"));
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
  EXPECT_NE(text.find("missed with a return path the program never takes: 3 (a sound analysis finds them returning)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("missed: 0x1020 NonReturnCall1 (has a return path the program never takes)\n"), std::string::npos)
      << text;
}

}  // namespace
}  // namespace groundtruth
