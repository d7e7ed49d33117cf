// Every way that `tail-calls` must fail: builds whose tail calls are calls,
// or whose main jumps to DataInText, and readings whose tail jumps leave
// part of the frame behind or go to printf.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using groundtruth::FoundFunction;
using F = groundtruth::SampleFunction;

// Turns the instruction after the last call before the function's return
// into a conditional jump to its tail jump, so that one path reaches the
// tail jump with the frame still on the stack, after the path that releases
// it has reached the jump first.
void jump_to_tail_jump_past_frame_release(FoundFunction& fn) {
  std::optional<uint64_t> tail;
  std::optional<size_t> after_call;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    const auto& in = fn.code[i];
    if (in.is_jump && !in.is_conditional && in.target && (*in.target < fn.start || *in.target >= fn.end)) {
      tail = in.address;
    }
    if (in.is_call && i + 1 < fn.code.size() && tail) after_call = i + 1;
  }
  // Where the other branch comes before the tail jump (clang's layout), the
  // code after its first call, where the frame is still set up, does as well.
  for (size_t i = 0; tail && !after_call && i + 1 < fn.code.size(); ++i)
    if (fn.code[i].is_call && fn.code[i + 1].address != *tail) after_call = i + 1;
  if (!tail || !after_call) throw std::invalid_argument("no call after the tail jump in " + label(fn));
  auto& in = fn.code[*after_call];
  in = groundtruth::Instruction{.address = in.address,
                                .size = in.size,
                                .mnemonic = "jne",
                                .is_jump = true,
                                .is_conditional = true,
                                .target = *tail};
}

}  // namespace

std::vector<WrongCase> tail_calls_cases() {
  return {
      // No jumps in the tail-call file; sibling calls everywhere, with a driver
      // whose locals no longer stop main's return of DataInText from becoming a
      // jump.
      {"TailCallsMadeAsCalls", "tail-calls",
       BuildSetting{.fixture = "no-tail-jumps-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller is not a jump; )line"
       R"line(TailCallHardCaller->TailCallHardCallee is not a jump; TailCaller->TailCallee is not a jump)line"},
      {"MainJumpsToDataInText", "tail-calls",
       BuildSetting{.fixture = "main-tail-jump-x86_64-dynamic", .build_of = kX86_64Dynamic},
       R"line(FAIL tail-calls: main->DataInText is a jump, expected a call; main->DataInText is no call)line"},
      // A tail jump with part of the frame still pushed, on every path or on
      // one.
      {"TailJumpWithRegisterStillPushed", "tail-calls",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCallee)); }},
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x40140d jumps with 8 bytes of its frame still on the stack)line"},
      {"TailJumpWithFramePointerStillPushed", "tail-calls",
       ReadingFault{kI386Static,
                    [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCaller)); }},
       R"line(FAIL tail-calls: TailCallHardCaller->TailCallHardCallee at 0x8049a5f jumps with 4 bytes of its frame still on the stack)line"},
      {"TailJumpReachedWithFrameOnOnePath", "tail-calls",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); }},
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x40140d jumps with an unknown amount of its frame still on the stack)line"},
      {"TailJumpReachedWithFramePointerOnOnePath", "tail-calls",
       ReadingFault{kI386Static,
                    [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); }},
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x8049a12 jumps with an unknown amount of its frame still on the stack)line"},
      // TailCallee's call of printf made a jump: a jump out of a function to
      // none of the tail-call targets.
      {"TailCalleeJumpsToPrintf", "tail-calls",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      auto& callee = function(f, F::TailCallee);
                      for (auto& in : callee.code) {
                        if (!in.is_call || !in.target || !f.library_functions.count(*in.target)) continue;
                        in.is_call = false;
                        in.is_jump = true;
                        return;
                      }
                      throw std::invalid_argument("no library call in TailCallee");
                    }},
       R"line(FAIL tail-calls: TailCallee jumps to printf at 0x40145c)line"},
  };
}

}  // namespace sample_test
