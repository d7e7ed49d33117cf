// Every way that `exit-calls` must fail: builds whose exit calls are laid
// out otherwise or followed by code, and a reading that jumps to exit.
#include <vector>

#include "facts_builder.h"
#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Facts;
using groundtruth::Found;
using F = groundtruth::SampleFunction;

}  // namespace

std::vector<WrongCase> exit_calls_cases() {
  return {
      // The exit(-1) call laid out first; exit declared as returning, so that
      // the compiler repeats the pair's calls on both paths.
      {"EasyExitOrderReversed", "exit-calls",
       BuildSetting{.fixture = "easy-reversed-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL exit-calls: NonReturnCallTestEasy: first exit(-1) at 0x8049413, then exit(0); )line"
       R"line(expected exit(0) directly followed by the exit(-1) path)line"},
      {"CodeAfterExit", "exit-calls",
       BuildSetting{
           .fixture = "exit-returns-x86_64-dynamic", .build_of = kX86_64Dynamic, .may_also_fail = {"no-copied-bodies"}},
       R"line(FAIL exit-calls: the call of exit at 0x401349 in NonReturnCall1 is followed by lea edi, )line"
       R"line([rbx - 0xa], which only it can reach; )line"
       R"line(the call of exit at 0x401379 in NonReturnCall2 is followed by lea edi, [rbx + 0xa], )line"
       R"line(which only it can reach; )line"
       R"line(the call of exit at 0x4013de in NonReturnCallTestEasy is followed by xor eax, eax, )line"
       R"line(which only it can reach; )line"
       R"line(the call of exit at 0x4013ec in NonReturnCallTestEasy is followed by jmp 0x4013d9, )line"
       R"line(which only it can reach; )line"
       R"line(NonReturnCallTestEasy: first exit(-1) at 0x4013de, then exit(0) not directly after it; )line"
       R"line(expected exit(0) directly followed by the exit(-1) path)line"},
      // NonReturnCall1's call of exit made a jump.
      {"ExitReachedByJump", "exit-calls",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      const Facts facts = groundtruth::build_facts(f);
                      const groundtruth::Function& model = *facts.function(F::NonReturnCall1);
                      bool changed = false;
                      for (const auto& t : model.transfers) {
                        if (t.kind != groundtruth::TransferKind::exit_call) continue;
                        auto& in = transfer_to(function(f, F::NonReturnCall1), t.target);
                        in.is_call = false;
                        in.is_jump = true;
                        changed = true;
                      }
                      require(changed, "an exit call from NonReturnCall1");
                    }},
       R"line(FAIL exit-calls: NonReturnCall1 jumps to exit at 0x40134d)line"},
  };
}

}  // namespace sample_test
