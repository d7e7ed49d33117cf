// The reader's facts checked against each other: a stripped file read alone
// (functions from its call-frame entries and entry code) against the same
// file read with its twin, the entry code's `main` against the symbols, the
// C library callees by name; and the predicates on facts with one fault put
// in, for faults that no build setting of the sample produces.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "check_table.h"
#include "code_queries.h"
#include "deliverables.h"
#include "read_facts.h"

namespace sample_test {
namespace {

using groundtruth::Facts;

const Facts& facts_of(const Deliverable& d) {
  static std::map<std::string, Facts> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_facts(d.path(), d.twin())).first;
  return it->second;
}

std::string test_name(const std::string& s) {
  std::string out;
  for (char c : s) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

class StrippedFileAlone : public testing::TestWithParam<std::string> {};

TEST_P(StrippedFileAlone, FramesFromMainGiveTheTwinsFunctions) {
  const Deliverable& d = deliverable(GetParam());
  Facts alone = groundtruth::read_facts(d.path(), std::nullopt);
  const Facts& named = facts_of(d);
  EXPECT_EQ(alone.located_by, "call frames and entry code");
  ASSERT_EQ(alone.functions.size(), named.functions.size());
  for (size_t i = 0; i < named.functions.size(); ++i) {
    EXPECT_EQ(alone.functions[i].start, named.functions[i].start) << named.functions[i].name;
    EXPECT_EQ(alone.functions[i].end, named.functions[i].end) << named.functions[i].name;
    EXPECT_TRUE(alone.functions[i].name.empty());
  }
  EXPECT_EQ(alone.reduced, named.reduced);
  // Without names the checks that need them fail rather than pass.
  for (const auto& line : groundtruth::check_all(alone)) {
    if (line.property == "symbols" || line.property == "switch") EXPECT_FALSE(line.result.ok) << line.property;
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileAlone,
                         testing::Values("sample-x86_64-dynamic", "sample-x86_64-reduced-static"),
                         [](const auto& info) { return test_name(info.param); });

class EveryDeliverable : public testing::TestWithParam<Deliverable> {};

TEST_P(EveryDeliverable, EntryCodeHandsMainToTheCLibrary) {
  const Facts& f = facts_of(GetParam());
  const groundtruth::Function* main = groundtruth::find_function(f, "main");
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(f.main_from_entry.has_value());
  EXPECT_EQ(*f.main_from_entry, main->start);
}

// Dynamic files reach the C library through PLT entries, static ones through
// symbols with aliases (printf is also _IO_printf): the names must come out
// as the source calls them.
TEST_P(EveryDeliverable, NamesTheCLibraryFunctionsTheProgramCalls) {
  const Facts& f = facts_of(GetParam());
  std::set<std::string> callees;
  for (const auto& o : f.outside_transfers) {
    if (!o.into_program) callees.insert(o.to);
  }
  EXPECT_EQ(callees, (std::set<std::string>{"__isoc99_scanf", "exit", "printf"}));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

// One fault put into the facts of a deliverable that passes every check.
struct Fault {
  const char* name;
  const char* deliverable;
  const char* property;  // must then fail
  std::function<void(Facts&)> put_in;
  const char* says = "";  // and a phrase its line must then hold
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

groundtruth::Function& function(Facts& f, const std::string& name) {
  for (auto& fn : f.functions) {
    if (fn.name == name) return fn;
  }
  throw std::invalid_argument("no function " + name);
}

// Turns the pop right before the function's unconditional jump into a nop,
// so that the jump leaves a word on the stack.
void drop_last_pop_before_jump(groundtruth::Function& fn) {
  for (size_t i = 1; i < fn.code.size(); ++i) {
    if (fn.code[i].mnemonic == "jmp" && fn.code[i].target && fn.code[i - 1].op == groundtruth::Opcode::pop) {
      fn.code[i - 1] = groundtruth::Instruction{.address = fn.code[i - 1].address, .size = fn.code[i - 1].size,
                                                .op = groundtruth::Opcode::nop, .mnemonic = "nop"};
      return;
    }
  }
  throw std::invalid_argument("no pop before a jump in " + fn.name);
}

// Turns the instruction after the last call before the function's return
// into a conditional jump to its tail jump, so that one path reaches the
// tail jump with the frame still on the stack, after the path that releases
// it has reached the jump first.
void jump_to_tail_jump_past_frame_release(groundtruth::Function& fn) {
  std::optional<uint64_t> tail;
  std::optional<size_t> after_call;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    const auto& in = fn.code[i];
    if (in.is_jump && !in.is_conditional && in.target && (*in.target < fn.start || *in.target >= fn.end)) {
      tail = in.address;
    }
    if (in.is_call && i + 1 < fn.code.size() && tail) after_call = i + 1;
  }
  if (!tail || !after_call) throw std::invalid_argument("no call after the tail jump in " + fn.name);
  auto& in = fn.code[*after_call];
  in = groundtruth::Instruction{.address = in.address, .size = in.size, .mnemonic = "jne", .is_jump = true,
                                .is_conditional = true, .target = *tail};
}

// Retargets a conditional jump of the function to the code right after its
// first call of a nonret function, which then follows more than that call.
void jump_to_code_after_nonret_call(Facts& f, const std::string& name) {
  for (const auto& t : f.transfers) {
    if (t.from != name || t.kind != groundtruth::TransferKind::noreturn_call) continue;
    auto& fn = function(f, name);
    uint64_t after = fn.code.at(*groundtruth::instruction_index(fn, t.at)).next();
    for (auto& in : fn.code) {
      if (in.is_conditional && in.target != after) {
        in.target = after;
        return;
      }
    }
  }
  throw std::invalid_argument("no conditional jump and nonret call in " + name);
}

const Fault kFaults[] = {
    {"FrameEntryReachesIntoNumber", "sample-x86_64-dynamic", "call-frames",
     [](Facts& f) {
       auto& fn = function(f, "DataInText");
       for (auto& e : f.frame_entries) {
         if (e == *fn.fde) e.end = f.number->address + 4;
       }
       fn.fde->end = f.number->address + 4;
       fn.end = fn.fde->end;
     }},
    {"FrameEntryForNumberAlone", "sample-x86_64-reduced-static", "call-frames",
     [](Facts& f) { f.frame_entries.push_back({f.number->address, f.number->address + f.number->size}); }},
    {"JumpTableEntryLeavesTheFunction", "sample-i386-static", "switch",
     [](Facts& f) { f.jump_tables.at(0).targets.at(7) = function(f, "DataInText").start; }},
    {"JumpTableEntryBeforeTheDispatch", "sample-x86_64-dynamic", "switch",
     [](Facts& f) { f.jump_tables.at(0).targets.at(0) = function(f, "SwitchStatement").start; }},
    {"SwitchComparesTheSecondArgument", "sample-i386-static", "switch",
     [](Facts& f) {
       for (auto& in : function(f, "SwitchStatement").code) {
         for (auto& op : in.ops) {
           if (op.kind == groundtruth::Operand::Kind::mem && op.base == groundtruth::Reg::bp && op.disp == 8) op.disp = 12;
         }
       }
     }},
    {"SwitchBoundOfTwenty", "sample-x86_64-dynamic", "switch",
     [](Facts& f) {
       for (auto& in : function(f, "SwitchStatement").code) {
         if (in.mnemonic == "cmp") in.ops.at(1).imm = 20;
       }
     }},
    {"SwitchReadsItsSecondArgumentRegister", "sample-x86_64-dynamic", "switch-arguments",
     [](Facts& f) { function(f, "SwitchStatement").code.at(0).regs_read.push_back(groundtruth::Reg::si); }},
    {"SwitchReadsItsSecondArgumentSlot", "sample-i386-dynamic", "switch-arguments",
     [](Facts& f) {
       for (auto& in : function(f, "SwitchStatement").code) {
         for (auto& op : in.ops) {
           if (op.kind == groundtruth::Operand::Kind::mem && op.base == groundtruth::Reg::bp && op.disp == 8) op.disp = 12;
         }
       }
     }},
    {"JumpTableOfNineteen", "sample-i386-dynamic", "switch", [](Facts& f) { f.jump_tables.at(0).targets.pop_back(); }},
    {"JumpTableInWritableData", "sample-x86_64-reduced-static", "switch",
     [](Facts& f) { f.jump_tables.at(0).section = ".data"; }},
    {"NonZeroByteBeforeNumber", "sample-x86_64-reduced-static", "number",
     [](Facts& f) {
       for (auto& g : f.gaps) {
         if (g.before == "number") g.rest_zero = false;
       }
     }},
    {"ProgramNameLeftInStrippedFile", "sample-x86_64-dynamic", "symbols",
     [](Facts& f) { f.names_in_bytes.push_back("TailCaller"); }},
    {"DefinedDynamicSymbolInStrippedFile", "sample-x86_64-dynamic", "symbols",
     [](Facts& f) { f.file.dynamic_exports.push_back("_IO_stdin_used"); }},
    {"EntryCodeHandsAnotherFunction", "sample-x86_64-reduced-static", "symbols",
     [](Facts& f) { f.main_from_entry = function(f, "TailCaller").start; }},
    {"TailJumpWithRegisterStillPushed", "sample-x86_64-dynamic", "tail-calls",
     [](Facts& f) { drop_last_pop_before_jump(function(f, "TailCallHardCallee")); }},
    {"TailJumpWithFramePointerStillPushed", "sample-i386-static", "tail-calls",
     [](Facts& f) { drop_last_pop_before_jump(function(f, "TailCallHardCaller")); }},
    {"TailJumpReachedWithFrameOnOnePath", "sample-x86_64-dynamic", "tail-calls",
     [](Facts& f) { jump_to_tail_jump_past_frame_release(function(f, "TailCallHardCallee")); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"TailJumpReachedWithFramePointerOnOnePath", "sample-i386-static", "tail-calls",
     [](Facts& f) { jump_to_tail_jump_past_frame_release(function(f, "TailCallHardCallee")); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"NonretContinuationAlsoAJumpTarget", "sample-x86_64-dynamic", "nonret-calls",
     [](Facts& f) { jump_to_code_after_nonret_call(f, "NonReturnCallTestHard"); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"NonretContinuationAlsoAJumpTargetI386", "sample-i386-dynamic", "nonret-calls",
     [](Facts& f) { jump_to_code_after_nonret_call(f, "NonReturnCallTestHard"); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"WeakImportBesidesGmonStart", "sample-i386-dynamic", "imports",
     [](Facts& f) { f.file.weak_imports.push_back("_ITM_registerTMCloneTable"); }},
    {"JumpIntoTheMiddleOfAFunction", "sample-i386-static", "no-copied-bodies",
     [](Facts& f) {
       const auto& callee = function(f, "TailCallee");
       f.outside_transfers.push_back({function(f, "main").start + 1, "main", callee.start + 4, callee.name, true, true});
     }},
    {"ExitReachedByJump", "sample-x86_64-dynamic", "exit-calls",
     [](Facts& f) {
       for (auto& t : f.transfers) {
         if (t.kind == groundtruth::TransferKind::exit_call && t.from == "NonReturnCall1") t.by_jump = true;
       }
     }},
};

class PredicateWithFault : public testing::TestWithParam<Fault> {};

TEST_P(PredicateWithFault, ReportsTheProperty) {
  const Fault& fault = GetParam();
  Facts f = facts_of(deliverable(fault.deliverable));
  fault.put_in(f);
  bool seen = false;
  for (const auto& line : groundtruth::check_all(f)) {
    if (line.property != fault.property) continue;
    seen = true;
    EXPECT_FALSE(line.result.ok) << line.property << ": " << line.result.found;
    EXPECT_NE(line.result.found.find(fault.says), std::string::npos) << line.result.found;
  }
  EXPECT_TRUE(seen) << "no line for " << fault.property;
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, PredicateWithFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sample_test
