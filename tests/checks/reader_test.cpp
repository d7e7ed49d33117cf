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
#include "facts_builder.h"
#include "read_facts.h"
#include "test_name.h"

namespace sample_test {
namespace {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;

const Found& found_in(const Deliverable& d) {
  static std::map<std::string, Found> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_found(d.path, d.twin)).first;
  return it->second;
}

const Facts& facts_of(const Deliverable& d) {
  static std::map<std::string, Facts> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::build_facts(found_in(d))).first;
  return it->second;
}

class StrippedFileAlone : public testing::TestWithParam<Deliverable> {};

TEST_P(StrippedFileAlone, FramesFromMainGiveTheTwinsFunctions) {
  const Deliverable& d = GetParam();
  Facts alone = groundtruth::read_facts(d.path, std::nullopt);
  const Facts& named = facts_of(d);
  EXPECT_EQ(alone.located_by(), groundtruth::LocatedBy::structure);
  EXPECT_TRUE(alone.naming_problems().empty()) << alone.naming_problems().front();
  ASSERT_EQ(alone.functions().size(), named.functions().size());
  for (size_t i = 0; i < named.functions().size(); ++i) {
    const auto& a = alone.functions()[i];
    const auto& n = named.functions()[i];
    EXPECT_EQ(a.start, n.start) << n.label();
    EXPECT_EQ(a.end, n.end) << n.label();
    EXPECT_EQ(a.sample, n.sample) << "at " << a.start;
  }
  EXPECT_EQ(alone.reduced(), named.reduced());
  ASSERT_TRUE(alone.number().has_value());
  ASSERT_TRUE(named.number().has_value());
  EXPECT_EQ(alone.number()->address, named.number()->address);
  EXPECT_EQ(alone.number()->size, named.number()->size);
  EXPECT_EQ(alone.number()->values, named.number()->values);
  // Named from its own code, the file holds every property it holds with its twin.
  for (const auto& line : groundtruth::check_all(alone)) EXPECT_TRUE(line.result.ok) << line.property;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileAlone, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

class EveryDeliverable : public testing::TestWithParam<Deliverable> {};

TEST_P(EveryDeliverable, EntryCodeHandsMainToTheCLibrary) {
  const Facts& f = facts_of(GetParam());
  const groundtruth::Function* main = f.function(SampleFunction::main);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(f.main_from_entry().has_value());
  EXPECT_EQ(*f.main_from_entry(), main->start);
}

// Dynamic files reach the C library through PLT entries, static ones through
// symbols with aliases (printf is also _IO_printf): the names must come out
// as the source calls them.
TEST_P(EveryDeliverable, NamesTheCLibraryFunctionsTheProgramCalls) {
  const Facts& f = facts_of(GetParam());
  std::set<std::string> callees;
  for (const auto& t : f.transfers()) {
    if (t.kind == groundtruth::TransferKind::exit_call || t.kind == groundtruth::TransferKind::library_call)
      callees.insert(t.library);
  }
  EXPECT_EQ(callees, (std::set<std::string>{"__isoc99_scanf", "exit", "printf"}));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

// One fault put into what was found in a deliverable that passes every
// check; the model built from it then derives everything from the fault.
struct Fault {
  const char* name;
  Pick deliverable;      // the first deliverable of this shape
  const char* property;  // must then fail
  std::function<void(Found&)> put_in;  // throws when it finds nothing to change
  const char* says = "";  // and a phrase its line must then hold
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }


FoundFunction& function(Found& f, SampleFunction name) {
  for (auto& fn : f.functions) {
    if (fn.sample == name) return fn;
  }
  throw std::invalid_argument("no function " + groundtruth::name_of(name));
}

std::string label(const FoundFunction& fn) { return fn.sample ? groundtruth::name_of(*fn.sample) : "a function"; }

// The function as the model builds it from what was found.
groundtruth::Function built(const Found& f, const FoundFunction& fn) {
  Facts facts = groundtruth::build_facts(f);
  return *facts.function_starting_at(fn.start);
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
std::optional<size_t> last_release_before_tail_jump(const FoundFunction& fn) {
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
void drop_last_release_before_tail_jump(FoundFunction& fn) {
  auto k = last_release_before_tail_jump(fn);
  require(k.has_value(), "a frame release before a tail jump in " + label(fn));
  fn.code[*k] = replacement(fn.code[*k], groundtruth::Opcode::nop, "nop");
}

// Makes every read of the function's first stack argument (i386) a read of
// the second, however the slot is addressed: from the stack pointer or from
// a frame pointer set up in the function. Offsets are taken from the stack
// pointer at entry, where the first argument lies one word above the return
// address.
void read_second_stack_argument(Found& f, FoundFunction& fn) {
  const int64_t word = 4;
  const groundtruth::Function model = built(f, fn);
  std::optional<int64_t> frame_depth;  // bytes pushed when the frame pointer took the stack pointer
  for (size_t i = 0; i < fn.code.size(); ++i) {
    const auto& in = fn.code[i];
    if (in.op == groundtruth::Opcode::mov && in.ops.size() == 2 && is_register(in.ops[0], groundtruth::Reg::bp) &&
        is_register(in.ops[1], groundtruth::Reg::sp))
      frame_depth = groundtruth::stack_depth(model, i, f.file.arch);
  }
  bool changed = false;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    std::optional<int64_t> depth = groundtruth::stack_depth(model, i, f.file.arch);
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
  require(changed, "a read of the first stack argument in " + label(fn));
}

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
  if (!tail || !after_call) throw std::invalid_argument("no call after the tail jump in " + label(fn));
  auto& in = fn.code[*after_call];
  in = groundtruth::Instruction{.address = in.address, .size = in.size, .mnemonic = "jne", .is_jump = true,
                                .is_conditional = true, .target = *tail};
}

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

// The instruction of `fn` whose direct call or jump reaches `target`.
groundtruth::Instruction& transfer_to(FoundFunction& fn, uint64_t target) {
  for (auto& in : fn.code)
    if ((in.is_call || in.is_jump) && in.target == target) return in;
  throw std::invalid_argument("no call or jump of " + label(fn) + " reaches " + std::to_string(target));
}

using F = SampleFunction;

const Fault kFaults[] = {
    {"FrameEntryReachesIntoNumber", kX86_64Dynamic, "call-frames",
     [](Found& f) {
       auto& fn = function(f, F::DataInText);
       for (auto& e : f.frame_entries) {
         if (e == *fn.fde) e.end = f.number->address + 4;
       }
       fn.fde->end = f.number->address + 4;
       fn.end = fn.fde->end;
     }},
    {"FrameEntryForNumberAlone", kReduced, "call-frames",
     [](Found& f) { f.frame_entries.push_back({f.number->address, f.number->address + f.number->size}); }},
    {"JumpTableEntryLeavesTheFunction", kI386Static, "switch",
     [](Found& f) { f.jump_tables.at(0).targets.at(7) = function(f, F::DataInText).start; }},
    {"JumpTableEntryBeforeTheDispatch", kX86_64Dynamic, "switch",
     [](Found& f) { f.jump_tables.at(0).targets.at(0) = function(f, F::SwitchStatement).start; }},
    {"SwitchComparesTheSecondArgument", kI386Static, "switch",
     [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); }},
    {"SwitchBoundOfTwenty", kX86_64Dynamic, "switch",
     [](Found& f) {
       bool changed = false;
       for (auto& in : function(f, F::SwitchStatement).code) {
         if (in.op != groundtruth::Opcode::cmp || in.ops.size() != 2 || in.ops[1].kind != groundtruth::Operand::Kind::imm) continue;
         in.ops[1].imm = 20;
         changed = true;
       }
       require(changed, "a comparison with a constant in SwitchStatement");
     }},
    {"SwitchReadsItsSecondArgumentRegister", kX86_64Dynamic, "switch-arguments",
     [](Found& f) { function(f, F::SwitchStatement).code.at(0).regs_read.push_back(groundtruth::Reg::si); }},
    {"SwitchReadsItsSecondArgumentSlot", kI386Dynamic, "switch-arguments",
     [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); }},
    {"JumpTableOfNineteen", kI386Dynamic, "switch", [](Found& f) { f.jump_tables.at(0).targets.pop_back(); }},
    {"JumpTableInWritableData", kReduced, "switch", [](Found& f) { f.jump_tables.at(0).section = ".data"; }},
    {"NonZeroByteBeforeNumber", kReduced, "number",
     [](Found& f) {
       bool changed = false;
       for (auto& g : f.gaps) {
         if (g.end != f.number->address) continue;
         g.rest_zero = false;
         changed = true;
       }
       require(changed, "a gap before number");
     }},
    {"ProgramNameLeftInStrippedFile", kX86_64Dynamic, "symbols",
     [](Found& f) { f.names_in_bytes.push_back("TailCaller"); }},
    {"DefinedDynamicSymbolInStrippedFile", kX86_64Dynamic, "symbols",
     [](Found& f) { f.file.dynamic_exports.push_back("_IO_stdin_used"); }},
    {"EntryCodeHandsAnotherFunction", kReduced, "symbols",
     [](Found& f) { f.main_from_entry = function(f, F::TailCaller).start; }},
    {"TailJumpWithRegisterStillPushed", kX86_64Dynamic, "tail-calls",
     [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCallee)); }},
    {"TailJumpWithFramePointerStillPushed", kI386Static, "tail-calls",
     [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCaller)); }},
    {"TailJumpReachedWithFrameOnOnePath", kX86_64Dynamic, "tail-calls",
     [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"TailJumpReachedWithFramePointerOnOnePath", kI386Static, "tail-calls",
     [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); },
     "TailCallHardCallee->TailCallHardCaller at"},
    {"NonretContinuationAlsoAJumpTarget", kX86_64Dynamic, "nonret-calls",
     [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"NonretContinuationAlsoAJumpTargetI386", kI386Dynamic, "nonret-calls",
     [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); },
     "the code after NonReturnCallTestHard's call of NonReturnCall"},
    {"WeakImportBesidesGmonStart", kI386Dynamic, "imports",
     [](Found& f) { f.file.weak_imports.push_back("_ITM_registerTMCloneTable"); }},
    // main's call of TailCaller lands four bytes into TailCallee instead.
    {"CallIntoTheMiddleOfAFunction", kI386Static, "no-copied-bodies",
     [](Found& f) {
       uint64_t into = function(f, F::TailCallee).start + 4;
       transfer_to(function(f, F::main), function(f, F::TailCaller).start).target = into;
     },
     "main calls into the middle of TailCallee"},
    // NonReturnCall1's call of exit made a jump.
    {"ExitReachedByJump", kX86_64Dynamic, "exit-calls",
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
     },
     "NonReturnCall1 jumps to exit"},
};

class PredicateWithFault : public testing::TestWithParam<Fault> {};

TEST_P(PredicateWithFault, ReportsTheProperty) {
  const Fault& fault = GetParam();
  Found found = found_in(deliverable(fault.deliverable));
  fault.put_in(found);
  bool seen = false;
  for (const auto& line : groundtruth::check_all(groundtruth::build_facts(found))) {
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
  SampleFunction function;
  std::function<void(FoundFunction&)> rewrite;  // throws when it finds nothing to rewrite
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
bool already_released_by(const FoundFunction& fn, groundtruth::Opcode op) {
  auto k = last_release_before_tail_jump(fn);
  return k && fn.code[*k].op == op;
}

const ReleaseForm kReleaseForms[] = {
    {"AddToTheStackPointer", kX86_64Dynamic, SampleFunction::TailCallHardCallee,
     [](FoundFunction& fn) {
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
       require(changed >= 2, "a push and its pops in " + label(fn));
     }},
    {"Leave", kI386Static, SampleFunction::TailCallHardCaller,
     [](FoundFunction& fn) {
       if (already_released_by(fn, groundtruth::Opcode::leave)) return;
       bool changed = false;
       for (auto& in : fn.code) {
         if (in.op != groundtruth::Opcode::pop || in.ops.empty() || !is_register(in.ops[0], groundtruth::Reg::bp))
           continue;
         in = replacement(in, groundtruth::Opcode::leave, "leave");
         changed = true;
       }
       require(changed, "a pop of the frame pointer in " + label(fn));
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
  Found f = found_in(deliverable(form.deliverable));
  form.rewrite(function(f, form.function));
  auto rewritten = tail_calls_line(groundtruth::build_facts(f));
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_TRUE(rewritten->result.ok) << rewritten->result.found;

  drop_last_release_before_tail_jump(function(f, form.function));
  auto faulted = tail_calls_line(groundtruth::build_facts(f));
  ASSERT_TRUE(faulted.has_value());
  EXPECT_FALSE(faulted->result.ok) << faulted->result.found;
}

INSTANTIATE_TEST_SUITE_P(OtherCompilers, FrameReleasedAnotherWay, testing::ValuesIn(kReleaseForms),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
