// Every way that `switch-arguments` must fail: a build whose main passes
// one argument, and readings in which SwitchStatement reads its second
// argument or main does not set it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using groundtruth::FoundFunction;
using F = groundtruth::SampleFunction;

// The index of the instruction at `address` in the function's code.
size_t index_at(const FoundFunction& fn, uint64_t address) {
  for (size_t i = 0; i < fn.code.size(); ++i)
    if (fn.code[i].address == address) return i;
  throw std::invalid_argument("no instruction at " + std::to_string(address));
}

groundtruth::Instruction conditional_jump(const groundtruth::Instruction& at, uint64_t target) {
  groundtruth::Instruction in = replacement(at, groundtruth::Opcode::other, "jne");
  in.is_jump = in.is_conditional = true;
  in.target = target;
  return in;
}

// The case code SwitchStatement's table leads to, first and last in address order.
std::pair<uint64_t, uint64_t> outer_cases(const Found& f) {
  const auto& targets = f.jump_tables.at(0).targets;
  return {*std::min_element(targets.begin(), targets.end()), *std::max_element(targets.begin(), targets.end())};
}

}  // namespace

std::vector<WrongCase> switch_arguments_cases() {
  return {
      // main passes only the first number.
      {"SwitchGetsOneArgument", "switch-arguments",
       BuildSetting{.fixture = "one-switch-argument-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL switch-arguments: main sets 1 of the two arguments ((%esp) and 4(%esp)) before calling SwitchStatement at 0x80491c5)line"},
      // SwitchStatement reads its second argument's register, or stack slot.
      {"SwitchReadsItsSecondArgumentRegister", "switch-arguments",
       ReadingFault{
           kX86_64Dynamic,
           [](Found& f) { function(f, F::SwitchStatement).code.at(0).regs_read.push_back(groundtruth::Reg::si); }},
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      {"SwitchReadsItsSecondArgumentSlot", "switch-arguments",
       ReadingFault{kI386Dynamic, [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); }},
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      // One case writes %esi, a case laid out after it reads it: in address
      // order the write comes first.
      {"SwitchReadsItsSecondArgumentInALaterCase", "switch-arguments",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      auto& sw = function(f, F::SwitchStatement);
                      auto [first, last] = outer_cases(f);
                      sw.code.at(index_at(sw, first)).regs_written.push_back(groundtruth::Reg::si);
                      sw.code.at(index_at(sw, last)).regs_read.push_back(groundtruth::Reg::si);
                    }},
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      // A case moves %esp in a way the walk does not follow, then reads the
      // stack: that may be the second argument.
      {"SwitchReadsTheStackAfterMovingIt", "switch-arguments",
       ReadingFault{kI386Dynamic,
                    [](Found& f) {
                      auto& sw = function(f, F::SwitchStatement);
                      size_t i = index_at(sw, outer_cases(f).second);
                      groundtruth::Instruction align = replacement(sw.code.at(i), groundtruth::Opcode::other, "and");
                      align.regs_written = {groundtruth::Reg::sp};
                      sw.code.at(i) = align;
                      groundtruth::Operand slot;
                      slot.kind = groundtruth::Operand::Kind::mem;
                      slot.base = groundtruth::Reg::sp;
                      slot.disp = 8;
                      slot.size = 4;
                      sw.code.at(i + 1).ops.push_back(slot);
                    }},
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      // main jumps over its write of %esi before it calls SwitchStatement: an
      // instruction before that write becomes a conditional jump past it
      // (and past the write of %edi too, where that comes first, as clang
      // orders them).
      {"MainJumpsOverItsSecondArgument", "switch-arguments",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      auto& main = function(f, F::main);
                      size_t call = call_of(main, function(f, F::SwitchStatement).start);
                      size_t w = call;
                      while (w > 0 && !main.code[--w].writes(groundtruth::Reg::si)) {
                      }
                      size_t k = w;
                      while (k > 0 && main.code[--k].is_call) {
                      }
                      if (!main.code[w].writes(groundtruth::Reg::si) || k == w || main.code[k].is_call) {
                        throw std::invalid_argument("no write of %esi to jump over");
                      }
                      main.code[k] = conditional_jump(main.code[k], main.code[w + 1].address);
                    }},
       R"line(FAIL switch-arguments: main sets 1 of the two arguments (%edi and %esi) before calling SwitchStatement at 0x40118c)line"},
  };
}

}  // namespace sample_test
