// Every way that `targets` must fail: edited files whose code sends control
// into an instruction or to where nothing starts.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"

namespace sample_test {
namespace {

using F = groundtruth::SampleFunction;

// The first conditional jump of `d`'s NonReturnCallTestHard pointed one
// byte into the instruction it goes to (its rel8 or rel32, the jump's last
// bytes).
std::function<void(ElfImage&)> hard_test_branch_into_its_target(const Deliverable& d) {
  return [&d](ElfImage& image) {
    const groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
    const groundtruth::Function& fn = function_of(truth, F::NonReturnCallTestHard);
    for (const auto& in : fn.code) {
      if (!in.is_conditional || !in.target) continue;
      auto to = fn.instruction_at(*in.target);
      if (!to || fn.code[*to].size < 2) continue;
      unsigned width = in.size == 2 ? 1 : 4;
      image.set_word(image.file_offset_of(in.next() - width), *in.target + 1 - in.next(), width);
      return;
    }
    throw std::runtime_error(fn.label() + " has no conditional jump to an instruction of two bytes or more");
  };
}

// TailCallee's call of printf made a call of the byte after printf's start
// (the call's rel32, its last four bytes).
void call_one_byte_past_printf(ElfImage& image, const Deliverable& d) {
  const groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  for (const auto& t : function_of(truth, F::TailCallee).transfers) {
    if (t.library != "printf" || t.by_jump) continue;
    const uint64_t next = t.at + 5;
    image.set_word(image.file_offset_of(next - 4), static_cast<uint32_t>(t.target + 1 - next), 4);
    return;
  }
  throw std::runtime_error("TailCallee does not call printf");
}

}  // namespace

std::vector<WrongCase> targets_cases() {
  return {
      // NonReturnCallTestHard's test of a < 10, a branch main's
      // arguments (above 100) never take, sent one byte into the
      // instruction it went to; alone, and in the stripped file with its twin.
      {"BranchIntoAnInstructionOnAPathNeverTaken", "targets",
       FileEdit{wrong(kDyn32, hard_test_branch_into_its_target(kDyn32))},
       R"line(FAIL targets: NonReturnCallTestHard's jle 0x80493e3 at 0x80493bc goes to 0x80493e3, inside NonReturnCallTestHard's instruction at 0x80493e2 (add eax, 0xa))line"},
      {"BranchIntoAnInstructionWithTwin", "targets",
       FileEdit{wrong_with_twin(kDyn64, hard_test_branch_into_its_target(kDyn64))},
       R"line(FAIL targets: NonReturnCallTestHard's jle 0x4013ba at 0x401397 goes to 0x4013ba, inside NonReturnCallTestHard's instruction at 0x4013b9 (add edi, 0xa))line"},
      // The reduced variant's TailCallee calls one byte into printf (which
      // no-copied-bodies also fails: the source calls printf there).
      {"ReducedCallsOneByteIntoPrintf", "targets",
       FileEdit{wrong(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); })},
       R"line(FAIL targets: TailCallee's call 0x40a2f1 at 0x4017dc goes to 0x40a2f1, outside the program, where no C library entry or function starts)line"},
      {"ReducedCallsOneByteIntoPrintfWithTwin", "targets",
       FileEdit{wrong_with_twin(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); })},
       R"line(FAIL targets: TailCallee's call 0x40a2f1 at 0x4017dc goes to 0x40a2f1, outside the program, where no C library entry or function starts)line"},
  };
}

}  // namespace sample_test
