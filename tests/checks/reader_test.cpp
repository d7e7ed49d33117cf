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
#include "test_name.h"

namespace sample_test {
namespace {

using groundtruth::Facts;

const Facts& facts_of(const Deliverable& d) {
  static std::map<std::string, Facts> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_facts(d.path, d.twin)).first;
  return it->second;
}

class StrippedFileAlone : public testing::TestWithParam<Deliverable> {};

TEST_P(StrippedFileAlone, FramesFromMainGiveTheTwinsFunctions) {
  const Deliverable& d = GetParam();
  Facts alone = groundtruth::read_facts(d.path, std::nullopt);
  const Facts& named = facts_of(d);
  EXPECT_EQ(alone.located_by, "call frames, entry code and the code's calls");
  EXPECT_TRUE(alone.naming_problems.empty()) << alone.naming_problems.front();
  ASSERT_EQ(alone.functions.size(), named.functions.size());
  for (size_t i = 0; i < named.functions.size(); ++i) {
    EXPECT_EQ(alone.functions[i].start, named.functions[i].start) << named.functions[i].name;
    EXPECT_EQ(alone.functions[i].end, named.functions[i].end) << named.functions[i].name;
    EXPECT_EQ(alone.functions[i].name, named.functions[i].name) << "at " << alone.functions[i].start;
    EXPECT_EQ(alone.functions[i].source, named.functions[i].source) << named.functions[i].name;
  }
  EXPECT_EQ(alone.reduced, named.reduced);
  ASSERT_TRUE(alone.number.has_value());
  ASSERT_TRUE(named.number.has_value());
  EXPECT_EQ(alone.number->address, named.number->address);
  EXPECT_EQ(alone.number->size, named.number->size);
  EXPECT_EQ(alone.number->values, named.number->values);
  // Named from its own code, the file holds every property it holds with its twin.
  for (const auto& line : groundtruth::check_all(alone)) EXPECT_TRUE(line.result.ok) << line.property;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileAlone, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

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
  Pick deliverable;      // the first deliverable of this shape
  const char* property;  // must then fail
  std::function<void(Facts&)> put_in;  // throws when it finds nothing to change
  const char* says = "";  // and a phrase its line must then hold
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }


groundtruth::Function& function(Facts& f, const std::string& name) {
  for (auto& fn : f.functions) {
    if (fn.name == name) return fn;
  }
  throw std::invalid_argument("no function " + name);
}

// An injector that changed nothing would let the check pass for the wrong reason.
void require(bool changed, const std::string& what) {
  if (!changed) throw std::invalid_argument("the fault found nothing to change: " + what);
}

bool is_register(const groundtruth::Operand& op, groundtruth::Reg reg) {
  return op.kind == groundtruth::Operand::Kind::reg && op.reg == reg;
}

// Whether the instruction gives back stack space that the function took:
// a pop, an add of a constant to the stack pointer, a leave, or the stack
// pointer set from the frame pointer. Compilers release a frame in any of
// these ways before a tail jump.
// The reader names the stack and frame pointers alike in both modes.
bool releases_stack(const groundtruth::Instruction& in) {
  using groundtruth::Opcode;
  using groundtruth::Reg;
  const bool two = in.ops.size() == 2;
  switch (in.op) {
    case Opcode::pop:
    case Opcode::leave:
      return true;
    case Opcode::add:
      return two && is_register(in.ops[0], Reg::sp) && in.ops[1].kind == groundtruth::Operand::Kind::imm;
    case Opcode::mov:
      return two && is_register(in.ops[0], Reg::sp) && is_register(in.ops[1], Reg::bp);
    case Opcode::lea:
      return two && is_register(in.ops[0], Reg::sp) && in.ops[1].base == Reg::bp;
    default:
      return false;
  }
}

// An instruction of the same address and size in place of `at`, with
// nothing else known of it.
groundtruth::Instruction replacement(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                     const std::string& mnemonic) {
  groundtruth::Instruction in;
  in.address = at.address;
  in.size = at.size;
  in.op = op;
  in.mnemonic = mnemonic;
  return in;
}

// The index of the last frame release before the function's first tail
// jump (its unconditional direct jump out of the function), if any.
std::optional<size_t> last_release_before_tail_jump(const groundtruth::Function& fn) {
  for (size_t i = 1; i < fn.code.size(); ++i) {
    const auto& jump = fn.code[i];
    bool tail_jump = jump.is_jump && !jump.is_conditional && jump.target &&
                     (*jump.target < fn.start || *jump.target >= fn.end);
    if (!tail_jump) continue;
    for (size_t k = i; k-- > 0;) {
      if (releases_stack(fn.code[k])) return k;
    }
  }
  return std::nullopt;
}

// Turns that release into a nop, so that the jump leaves the function's
// stack space behind.
void drop_last_release_before_tail_jump(groundtruth::Function& fn) {
  auto k = last_release_before_tail_jump(fn);
  require(k.has_value(), "a frame release before a tail jump in " + fn.name);
  fn.code[*k] = replacement(fn.code[*k], groundtruth::Opcode::nop, "nop");
}

// Makes every read of the function's first stack argument (i386) a read of
// the second, however the slot is addressed: from the stack pointer or from
// a frame pointer set up in the function. Offsets are taken from the stack
// pointer at entry, where the first argument lies one word above the return
// address.
void read_second_stack_argument(Facts& f, groundtruth::Function& fn) {
  const int64_t word = 4;
  std::optional<int64_t> frame_depth;  // bytes pushed when the frame pointer took the stack pointer
  for (size_t i = 0; i < fn.code.size(); ++i) {
    const auto& in = fn.code[i];
    if (in.op == groundtruth::Opcode::mov && in.ops.size() == 2 && is_register(in.ops[0], groundtruth::Reg::bp) &&
        is_register(in.ops[1], groundtruth::Reg::sp))
      frame_depth = groundtruth::stack_depth(fn, i, f.file.arch);
  }
  bool changed = false;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    std::optional<int64_t> depth = groundtruth::stack_depth(fn, i, f.file.arch);
    for (auto& op : fn.code[i].ops) {
      if (op.kind != groundtruth::Operand::Kind::mem || op.index != groundtruth::Reg::none) continue;
      std::optional<int64_t> base = op.base == groundtruth::Reg::sp   ? depth
                                    : op.base == groundtruth::Reg::bp ? frame_depth
                                                                      : std::nullopt;
      if (base && op.disp - *base == word) {
        op.disp += word;
        changed = true;
      }
    }
  }
  require(changed, "a read of the first stack argument in " + fn.name);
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
    {"FrameEntryReachesIntoNumber", kX86_64Dynamic, "call-frames",
     [](Facts& f) {
       auto& fn = function(f, "DataInText");
       for (auto& e : f.frame_entries) {
         if (e == *fn.fde) e.end = f.number->address + 4;
       }
       fn.fde->end = f.number->address + 4;
       fn.end = fn.fde->end;
     }},
    {"FrameEntryForNumberAlone", kReduced, "call-frames",
     [](Facts& f) { f.frame_entries.push_back({f.number->address, f.number->address + f.number->size}); }},
    {"JumpTableEntryLeavesTheFunction", kI386Static, "switch",
     [](Facts& f) { f.jump_tables.at(0).targets.at(7) = function(f, "DataInText").start; }},
    {"JumpTableEntryBeforeTheDispatch", kX86_64Dynamic, "switch",
     [](Facts& f) { f.jump_tables.at(0).targets.at(0) = function(f, "SwitchStatement").start; }},
    {"SwitchComparesTheSecondArgument", kI386Static, "switch",
     [](Facts& f) { read_second_stack_argument(f, function(f, "SwitchStatement")); }},
    {"SwitchBoundOfTwenty", kX86_64Dynamic, "switch",
     [](Facts& f) {
       bool changed = false;
       for (auto& in : function(f, "SwitchStatement").code) {
         if (in.op != groundtruth::Opcode::cmp || in.ops.size() != 2 || in.ops[1].kind != groundtruth::Operand::Kind::imm) continue;
         in.ops[1].imm = 20;
         changed = true;
       }
       require(changed, "a comparison with a constant in SwitchStatement");
     }},
    {"SwitchReadsItsSecondArgumentRegister", kX86_64Dynamic, "switch-arguments",
     [](Facts& f) { function(f, "SwitchStatement").code.at(0).regs_read.push_back(groundtruth::Reg::si); }},
    {"SwitchReadsItsSecondArgumentSlot", kI386Dynamic, "switch-arguments",
     [](Facts& f) { read_second_stack_argument(f, function(f, "SwitchStatement")); }},
    {"JumpTableOfNineteen", kI386Dynamic, "switch", [](Facts& f) { f.jump_tables.at(0).targets.pop_back(); }},
    {"JumpTableInWritableData", kReduced, "switch",
     [](Facts& f) { f.jump_tables.at(0).section = ".data"; }},
    {"NonZeroByteBeforeNumber", kReduced, "number",
     [](Facts& f) {
       bool changed = false;
       for (auto& g : f.gaps) {
         if (g.before != "number") continue;
         g.rest_zero = false;
         changed = true;
       }
       require(changed, "a gap before number");
     }},
    {"ProgramNameLeftInStrippedFile", kX86_64Dynamic, "symbols",
     [](Facts& f) { f.names_in_bytes.push_back("TailCaller"); }},
    {"DefinedDynamicSymbolInStrippedFile", kX86_64Dynamic, "symbols",
     [](Facts& f) { f.file.dynamic_exports.push_back("_IO_stdin_used"); }},
    {"EntryCodeHandsAnotherFunction", kReduced, "symbols",
     [](Facts& f) { f.main_from_entry = function(f, "TailCaller").start; }},
    {"TailJumpWithRegisterStillPushed", kX86_64Dynamic, "tail-calls",
     [](Facts& f) { drop_last_release_before_tail_jump(function(f, "TailCallHardCallee")); }},
    {"TailJumpWithFramePointerStillPushed", kI386Static, "tail-calls",
     [](Facts& f) { drop_last_release_before_tail_jump(function(f, "TailCallHardCaller")); }},
    {"TailJumpReachedWithFrameOnOnePath", kX86_64Dynamic, "tail-calls",
     [](Facts& f) { jump_to_tail_jump_past_frame_release(function(f, "TailCallHardCallee")); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"TailJumpReachedWithFramePointerOnOnePath", kI386Static, "tail-calls",
     [](Facts& f) { jump_to_tail_jump_past_frame_release(function(f, "TailCallHardCallee")); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"NonretContinuationAlsoAJumpTarget", kX86_64Dynamic, "nonret-calls",
     [](Facts& f) { jump_to_code_after_nonret_call(f, "NonReturnCallTestHard"); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"NonretContinuationAlsoAJumpTargetI386", kI386Dynamic, "nonret-calls",
     [](Facts& f) { jump_to_code_after_nonret_call(f, "NonReturnCallTestHard"); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"WeakImportBesidesGmonStart", kI386Dynamic, "imports",
     [](Facts& f) { f.file.weak_imports.push_back("_ITM_registerTMCloneTable"); }},
    {"JumpIntoTheMiddleOfAFunction", kI386Static, "no-copied-bodies",
     [](Facts& f) {
       const auto& callee = function(f, "TailCallee");
       f.outside_transfers.push_back({function(f, "main").start + 1, "main", callee.start + 4, callee.name, true, true});
     }},
    {"ExitReachedByJump", kX86_64Dynamic, "exit-calls",
     [](Facts& f) {
       bool changed = false;
       for (auto& t : f.transfers) {
         if (t.kind != groundtruth::TransferKind::exit_call || t.from != "NonReturnCall1") continue;
         t.by_jump = true;
         changed = true;
       }
       require(changed, "an exit call from NonReturnCall1");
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
                         [](const auto& info) { return test_name(info.param.name); });

// Other compilers release a tail caller's frame in other ways than the
// sample's build does (x86-64 `sub $N,%rsp … add $N,%rsp` where this one
// pushes and pops a register, `leave` where it pops the frame pointer). The
// facts rewritten to such a form still pass; the tail-call fault still makes
// them fail, so the fault does not hang on one compiler's sequence.
struct ReleaseForm {
  const char* name;
  Pick deliverable;
  const char* function;
  std::function<void(groundtruth::Function&)> rewrite;  // throws when it finds nothing to rewrite
};

void PrintTo(const ReleaseForm& r, std::ostream* os) { *os << r.name; }

// `sub $bytes,%rsp` or `add $bytes,%rsp` in place of `at`.
groundtruth::Instruction stack_pointer_change(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                              int64_t bytes) {
  using groundtruth::Operand;
  groundtruth::Instruction in = replacement(at, op, op == groundtruth::Opcode::sub ? "sub" : "add");
  in.ops.resize(2);
  in.ops[0].kind = Operand::Kind::reg;
  in.ops[0].reg = groundtruth::Reg::sp;
  in.ops[0].size = 8;
  in.ops[1].kind = Operand::Kind::imm;
  in.ops[1].imm = bytes;
  return in;
}

// Whether the function already releases its frame with `op` (an add to the
// stack pointer, a leave) before its tail jump, as some compilers emit it.
bool already_released_by(const groundtruth::Function& fn, groundtruth::Opcode op) {
  auto k = last_release_before_tail_jump(fn);
  return k && fn.code[*k].op == op;
}

const ReleaseForm kReleaseForms[] = {
    {"AddToTheStackPointer", kX86_64Dynamic, "TailCallHardCallee",
     [](groundtruth::Function& fn) {
       // One pushed register becomes a 24-byte frame taken and given back,
       // unless the compiler made the frame that way already (GCC 16 does).
       if (already_released_by(fn, groundtruth::Opcode::add)) return;
       int changed = 0;
       for (auto& in : fn.code) {
         if (in.op != groundtruth::Opcode::push && in.op != groundtruth::Opcode::pop) continue;
         in = stack_pointer_change(
             in, in.op == groundtruth::Opcode::push ? groundtruth::Opcode::sub : groundtruth::Opcode::add, 0x18);
         ++changed;
       }
       require(changed >= 2, "a push and its pops in " + fn.name);
     }},
    {"Leave", kI386Static, "TailCallHardCaller",
     [](groundtruth::Function& fn) {
       if (already_released_by(fn, groundtruth::Opcode::leave)) return;
       bool changed = false;
       for (auto& in : fn.code) {
         if (in.op != groundtruth::Opcode::pop || in.ops.empty() || !is_register(in.ops[0], groundtruth::Reg::bp))
           continue;
         in = replacement(in, groundtruth::Opcode::leave, "leave");
         changed = true;
       }
       require(changed, "a pop of the frame pointer in " + fn.name);
     }},
};

std::optional<groundtruth::CheckLine> tail_calls_line(const Facts& f) {
  for (const auto& line : groundtruth::check_all(f)) {
    if (line.property == "tail-calls") return line;
  }
  return std::nullopt;
}

class FrameReleasedAnotherWay : public testing::TestWithParam<ReleaseForm> {};

TEST_P(FrameReleasedAnotherWay, PassesAndTheTailCallFaultStillFails) {
  const ReleaseForm& form = GetParam();
  Facts f = facts_of(deliverable(form.deliverable));
  form.rewrite(function(f, form.function));
  auto rewritten = tail_calls_line(f);
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_TRUE(rewritten->result.ok) << rewritten->result.found;

  drop_last_release_before_tail_jump(function(f, form.function));
  auto faulted = tail_calls_line(f);
  ASSERT_TRUE(faulted.has_value());
  EXPECT_FALSE(faulted->result.ok) << faulted->result.found;
}

INSTANTIATE_TEST_SUITE_P(OtherCompilers, FrameReleasedAnotherWay, testing::ValuesIn(kReleaseForms),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
