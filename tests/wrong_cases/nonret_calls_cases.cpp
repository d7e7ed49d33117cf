// Every way that `nonret-calls` must fail: builds whose driver lets code
// follow a call that never returns, and readings whose code after such a
// call is reached otherwise or whose exit path returns.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;
using F = groundtruth::SampleFunction;

// Retargets a conditional jump of the function to the code right after its
// first call of a nonret function, which then follows more than that call.
void jump_to_code_after_nonret_call(Found& f, SampleFunction name) {
  auto& fn = function(f, name);
  const groundtruth::Function model = built(f, fn);
  for (const auto& t : model.transfers) {
    if (t.kind != groundtruth::TransferKind::noreturn_call) continue;
    uint64_t after = model.code.at(model.instruction_at(t.at).value()).next();
    for (auto& in : fn.code) {
      if (in.is_conditional && in.target != after) {
        in.target = after;
        return;
      }
    }
  }
  throw std::invalid_argument("no conditional jump and nonret call in " + groundtruth::name_of(name));
}

uint64_t first_return(const FoundFunction& fn) {
  for (const auto& in : fn.code)
    if (in.is_return) return in.address;
  throw std::invalid_argument("no return");
}

// NonReturnCall2's exit(0) path jumps to its own return: the instruction
// before its call of exit becomes that jump, and the call stays in the code,
// reached by nothing.
void exit_path_jumps_to_its_return(Found& f) {
  auto& nrc2 = function(f, F::NonReturnCall2);
  size_t exit_call = 0;
  for (size_t i = 0; i < nrc2.code.size(); ++i)
    if (nrc2.code[i].is_call && f.library_functions.count(*nrc2.code[i].target)) exit_call = i;
  if (exit_call == 0) throw std::invalid_argument("no exit call to skip");
  groundtruth::Instruction jump = replacement(nrc2.code[exit_call - 1], groundtruth::Opcode::jmp, "jmp");
  jump.is_jump = true;
  jump.target = first_return(nrc2);
  nrc2.code[exit_call - 1] = jump;
}

}  // namespace

std::vector<WrongCase> nonret_calls_cases() {
  return {
      // The driver told that the nonret functions never return, so that main's
      // calls no longer follow one another on its paths and its structure cannot
      // name its callees either; jump threading sends the code after the step-7
      // call past the step-8 test.
      {"DriverDropsCodeAfterNonretCalls", "nonret-calls",
       BuildSetting{
           .fixture = "noreturn-declared-i386-dynamic", .build_of = kI386Dynamic, .may_also_fail = {"symbols"}},
       R"line(FAIL nonret-calls: after main's call of NonReturnCallTestEasy the code meets call 0x80493a0, )line"
       R"line(not the test against 100; nothing of main follows its call of NonReturnCallTestHard at 0x8049265)line"},
      {"EasyCallSkipsHardTest", "nonret-calls",
       BuildSetting{
           .fixture = "thread-jumps-x86_64-dynamic",
           .build_of = kX86_64Dynamic,
           .may_also_fail = {"symbols"},
           .fails_alone_with =
               R"line(FAIL nonret-calls: 12 functions found by call frames, entry code and the code's calls, )line"
               R"line(not the sample's: main's calls at 0x4011f9 and 0x40120d do not follow one another on its paths; )line"
               R"line(12 functions follow main and main calls 0 of them: neither variant's (full 12 and 7, )line"
               R"line(reduced 9 and 5))line"},
       R"line(FAIL nonret-calls: after main's call of NonReturnCallTestEasy the code meets call 0x4014a0, )line"
       R"line(not the test against 100)line"},
      // The code after a call that never returns also reached by a jump.
      {"NonretContinuationAlsoAJumpTarget", "nonret-calls",
       ReadingFault{kX86_64Dynamic, [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); }},
       R"line(FAIL nonret-calls: the code after NonReturnCallTestHard's call of NonReturnCall1 at 0x4013a1 is also a jump target; )line"
       R"line(NonReturnCallTestHard returns at 0x4013ac on a path that calls neither exit nor a function that never returns)line"},
      {"NonretContinuationAlsoAJumpTargetI386", "nonret-calls",
       ReadingFault{kI386Dynamic, [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); }},
       R"line(FAIL nonret-calls: the code after NonReturnCallTestHard's call of NonReturnCall1 at 0x80493c9 is also a jump target; )line"
       R"line(NonReturnCallTestHard returns at 0x80493d3 on a path that calls neither exit nor a function that never returns)line"},
      // NonReturnCall2's exit(0) path jumps to its own return; the call of
      // exit stays in the code, reached by nothing.
      {"NonretExitPathJumpsToItsReturn", "nonret-calls", ReadingFault{kX86_64Dynamic, exit_path_jumps_to_its_return},
       R"line(FAIL nonret-calls: NonReturnCall2 returns at 0x401381 on a path that calls neither exit nor a function that never returns)line"},
      {"NonretExitPathJumpsToItsReturnI386", "nonret-calls", ReadingFault{kI386Dynamic, exit_path_jumps_to_its_return},
       R"line(FAIL nonret-calls: NonReturnCall2 returns at 0x80493ad on a path that calls neither exit nor a function that never returns)line"},
  };
}

}  // namespace sample_test
