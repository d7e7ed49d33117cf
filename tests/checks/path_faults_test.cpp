// Faults that only a check following the code's paths sees: each put into
// what was read of a deliverable that passes every check, so that the
// property fails with the phrase that names the fault, where a check that
// read the code in address order, or compared callers and callees as sets,
// said ok.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "check_table.h"
#include "deliverables.h"
#include "facts_builder.h"
#include "read_facts.h"
#include "test_name.h"

namespace sample_test::path_faults {
namespace {

using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::Instruction;
using groundtruth::Opcode;
using groundtruth::Operand;
using groundtruth::Reg;
using F = groundtruth::SampleFunction;

const Found& found_in(const Deliverable& d) {
  static std::map<std::string, Found> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_found(d.path, d.twin)).first;
  return it->second;
}

FoundFunction& function(Found& f, F name) {
  for (auto& fn : f.functions)
    if (fn.sample == name) return fn;
  throw std::invalid_argument("no function " + groundtruth::name_of(name));
}

// The index of the instruction at `address` in the function's code.
size_t index_at(const FoundFunction& fn, uint64_t address) {
  for (size_t i = 0; i < fn.code.size(); ++i)
    if (fn.code[i].address == address) return i;
  throw std::invalid_argument("no instruction at " + std::to_string(address));
}

// The index of the function's call of `target`; the `nth` one (0 the first).
size_t call_of(const FoundFunction& fn, uint64_t target, size_t nth = 0) {
  for (size_t i = 0; i < fn.code.size(); ++i)
    if (fn.code[i].is_call && fn.code[i].target == target && nth-- == 0) return i;
  throw std::invalid_argument("no such call");
}

size_t last_call_of(const FoundFunction& fn, uint64_t target) {
  for (size_t i = fn.code.size(); i-- > 0;)
    if (fn.code[i].is_call && fn.code[i].target == target) return i;
  throw std::invalid_argument("no such call");
}

// An instruction of the same address and size in place of `at` that does
// only what is then set on it.
Instruction replacement(const Instruction& at, Opcode op, const std::string& mnemonic) {
  Instruction in;
  in.address = at.address;
  in.size = at.size;
  in.op = op;
  in.mnemonic = mnemonic;
  return in;
}

Instruction conditional_jump(const Instruction& at, uint64_t target) {
  Instruction in = replacement(at, Opcode::other, "jne");
  in.is_jump = in.is_conditional = true;
  in.target = target;
  return in;
}

// The case code SwitchStatement's table leads to, first and last in address order.
std::pair<uint64_t, uint64_t> outer_cases(const Found& f) {
  const auto& targets = f.jump_tables.at(0).targets;
  return {*std::min_element(targets.begin(), targets.end()), *std::max_element(targets.begin(), targets.end())};
}

uint64_t first_return(const FoundFunction& fn) {
  for (const auto& in : fn.code)
    if (in.is_return) return in.address;
  throw std::invalid_argument("no return");
}

struct PathFault {
  const char* name;
  Pick deliverable;
  const char* property;  // must then fail
  std::function<void(Found&)> put_in;
  const char* says;  // a phrase its line must then hold
};

void PrintTo(const PathFault& f, std::ostream* os) { *os << f.name; }

const PathFault kPathFaults[] = {
    // One case writes %esi, a case laid out after it reads it: in address
    // order the write comes first.
    {"SwitchReadsItsSecondArgumentInALaterCase", kX86_64Dynamic, "switch-arguments",
     [](Found& f) {
       auto& sw = function(f, F::SwitchStatement);
       auto [first, last] = outer_cases(f);
       sw.code.at(index_at(sw, first)).regs_written.push_back(Reg::si);
       sw.code.at(index_at(sw, last)).regs_read.push_back(Reg::si);
     },
     "SwitchStatement reads its second argument"},
    // A case moves %esp in a way the walk does not follow, then reads the
    // stack: that may be the second argument.
    {"SwitchReadsTheStackAfterMovingIt", kI386Dynamic, "switch-arguments",
     [](Found& f) {
       auto& sw = function(f, F::SwitchStatement);
       size_t i = index_at(sw, outer_cases(f).second);
       Instruction align = replacement(sw.code.at(i), Opcode::other, "and");
       align.regs_written = {Reg::sp};
       sw.code.at(i) = align;
       Operand slot;
       slot.kind = Operand::Kind::mem;
       slot.base = Reg::sp;
       slot.disp = 8;
       slot.size = 4;
       sw.code.at(i + 1).ops.push_back(slot);
     },
     "SwitchStatement reads its second argument"},
    // main jumps over its write of %esi before it calls SwitchStatement: an
    // instruction before that write becomes a conditional jump past it.
    {"MainJumpsOverItsSecondArgument", kX86_64Dynamic, "switch-arguments",
     [](Found& f) {
       auto& main = function(f, F::main);
       size_t call = call_of(main, function(f, F::SwitchStatement).start);
       size_t w = call;
       while (w > 0 && !main.code[--w].writes(Reg::si)) {
       }
       size_t k = w;
       while (k > 0 && main.code[--k].is_call) {
       }
       if (!main.code[w].writes(Reg::si) || k == w || main.code[k].is_call) {
         throw std::invalid_argument("no write of %esi to jump over");
       }
       main.code[k] = conditional_jump(main.code[k], main.code[w + 1].address);
     },
     "main sets 1 of the two arguments"},
    // An extra call: main calls TailCaller a second time.
    {"MainCallsTailCallerTwice", kI386Static, "no-copied-bodies",
     [](Found& f) {
       auto& main = function(f, F::main);
       size_t first = call_of(main, function(f, F::TailCaller).start);
       size_t k = first + 1;
       while (main.code.at(k).is_call || main.code.at(k).is_jump) ++k;
       Instruction again = replacement(main.code[k], Opcode::other, "call");
       again.is_call = true;
       again.target = function(f, F::TailCaller).start;
       main.code[k] = again;
     },
     "call or jump main->TailCaller at 2 call sites, the source has 1"},
    // NonReturnCallTestHard's third call site calls NonReturnCall2: the same
    // callers and callees, other sites.
    {"ThirdSiteCallsTheOtherFunction", kX86_64Dynamic, "no-copied-bodies",
     [](Found& f) {
       auto& hard = function(f, F::NonReturnCallTestHard);
       hard.code.at(last_call_of(hard, function(f, F::NonReturnCall1).start)).target =
           function(f, F::NonReturnCall2).start;
     },
     "call or jump NonReturnCallTestHard->NonReturnCall1 at 1 call sites, the source has 2"},
    // NonReturnCall2's exit(0) path jumps to its own return; the call of
    // exit stays in the code, reached by nothing.
    {"NonretExitPathJumpsToItsReturn", kX86_64Dynamic, "nonret-calls",
     [](Found& f) {
       auto& nrc2 = function(f, F::NonReturnCall2);
       size_t exit_call = 0;
       for (size_t i = 0; i < nrc2.code.size(); ++i)
         if (nrc2.code[i].is_call && f.library_functions.count(*nrc2.code[i].target)) exit_call = i;
       if (exit_call == 0) throw std::invalid_argument("no exit call to skip");
       Instruction jump = replacement(nrc2.code[exit_call - 1], Opcode::jmp, "jmp");
       jump.is_jump = true;
       jump.target = first_return(nrc2);
       nrc2.code[exit_call - 1] = jump;
     },
     "NonReturnCall2 returns at"},
    {"NonretExitPathJumpsToItsReturnI386", kI386Dynamic, "nonret-calls",
     [](Found& f) {
       auto& nrc2 = function(f, F::NonReturnCall2);
       size_t exit_call = 0;
       for (size_t i = 0; i < nrc2.code.size(); ++i)
         if (nrc2.code[i].is_call && f.library_functions.count(*nrc2.code[i].target)) exit_call = i;
       if (exit_call == 0) throw std::invalid_argument("no exit call to skip");
       Instruction jump = replacement(nrc2.code[exit_call - 1], Opcode::jmp, "jmp");
       jump.is_jump = true;
       jump.target = first_return(nrc2);
       nrc2.code[exit_call - 1] = jump;
     },
     "NonReturnCall2 returns at"},
    // TailCallee's call of printf made a jump: a jump out of a function to
    // none of the tail-call targets.
    {"TailCalleeJumpsToPrintf", kX86_64Dynamic, "tail-calls",
     [](Found& f) {
       auto& callee = function(f, F::TailCallee);
       for (auto& in : callee.code) {
         if (!in.is_call || !in.target || !f.library_functions.count(*in.target)) continue;
         in.is_call = false;
         in.is_jump = true;
         return;
       }
       throw std::invalid_argument("no library call in TailCallee");
     },
     "TailCallee jumps to printf"},
    // A table entry that is the dispatch jump itself.
    {"JumpTableEntryAtTheDispatch", kX86_64Dynamic, "switch",
     [](Found& f) { f.jump_tables.at(0).targets.at(3) = f.jump_tables.at(0).dispatch; },
     "is not case code after the jump"},
};

class FaultOnOnePath : public testing::TestWithParam<PathFault> {};

TEST_P(FaultOnOnePath, FailsItsProperty) {
  const PathFault& fault = GetParam();
  Found found = found_in(deliverable(fault.deliverable));
  fault.put_in(found);
  std::vector<std::string> lines;
  for (const auto& line : groundtruth::check_all(groundtruth::build_facts(found))) {
    if (line.property != fault.property) continue;
    lines.push_back(line.result.found);
    EXPECT_FALSE(line.result.ok) << line.property << ": " << line.result.found;
    EXPECT_NE(line.result.found.find(fault.says), std::string::npos) << line.result.found;
  }
  EXPECT_EQ(lines.size(), 1u) << "the check reports " << fault.property << " once";
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, FaultOnOnePath, testing::ValuesIn(kPathFaults),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test::path_faults
