#include "reader_faults.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "code_queries.h"
#include "facts_builder.h"
#include "read_facts.h"

namespace sample_test {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;

namespace {

// The function as the model builds it from what was found.
groundtruth::Function built(const Found& f, const FoundFunction& fn) {
  Facts facts = groundtruth::build_facts(f);
  return *facts.function_starting_at(fn.start);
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

}  // namespace

FoundFunction& function(Found& f, SampleFunction name) {
  for (auto& fn : f.functions) {
    if (fn.sample == name) return fn;
  }
  throw std::invalid_argument("no function " + groundtruth::name_of(name));
}

std::string label(const FoundFunction& fn) { return fn.sample ? groundtruth::name_of(*fn.sample) : "a function"; }

void require(bool changed, const std::string& what) {
  if (!changed) throw std::invalid_argument("the fault found nothing to change: " + what);
}

bool is_register(const groundtruth::Operand& op, groundtruth::Reg reg) {
  return op.kind == groundtruth::Operand::Kind::reg && op.reg == reg;
}

groundtruth::Instruction replacement(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                     const std::string& mnemonic) {
  groundtruth::Instruction in;
  in.address = at.address;
  in.size = at.size;
  in.op = op;
  in.mnemonic = mnemonic;
  return in;
}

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

void drop_last_release_before_tail_jump(FoundFunction& fn) {
  auto k = last_release_before_tail_jump(fn);
  require(k.has_value(), "a frame release before a tail jump in " + label(fn));
  fn.code[*k] = replacement(fn.code[*k], groundtruth::Opcode::nop, "nop");
}

namespace {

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
      frame_depth = groundtruth::stack_depth(model, i);
  }
  bool changed = false;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    std::optional<int64_t> depth = groundtruth::stack_depth(model, i);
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
  // Where the other branch comes before the tail jump (clang's layout), the
  // code after its first call, where the frame is still set up, does as well.
  for (size_t i = 0; tail && !after_call && i + 1 < fn.code.size(); ++i)
    if (fn.code[i].is_call && fn.code[i + 1].address != *tail) after_call = i + 1;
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

const Found& found_in(const Deliverable& d) {
  static std::map<std::string, Found> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_found(d.path, d.twin)).first;
  return it->second;
}

const std::vector<Fault>& reader_faults() {
  static const std::vector<Fault> faults = {
      // imports
      {"WeakImportBesidesGmonStart", kI386Dynamic, "imports",
       [](Found& f) { f.file.weak_imports.push_back("_ITM_registerTMCloneTable"); },
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__, _ITM_registerTMCloneTable; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(expected exactly __isoc99_scanf, __libc_start_main, exit, printf)line"},

      // symbols
      {"ProgramNameLeftInStrippedFile", kX86_64Dynamic, "symbols",
       [](Found& f) { f.names_in_bytes.push_back("TailCaller"); },
       R"line(FAIL symbols: program names in the file: TailCaller)line"},
      {"DefinedDynamicSymbolInStrippedFile", kX86_64Dynamic, "symbols",
       [](Found& f) { f.file.dynamic_exports.push_back("_IO_stdin_used"); },
       R"line(FAIL symbols: dynamic symbols defined: _IO_stdin_used)line"},
      {"EntryCodeHandsAnotherFunction", kReduced, "symbols",
       [](Found& f) { f.main_from_entry = function(f, F::TailCaller).start; },
       R"line(FAIL symbols: the entry code hands 0x4017f0 to the C library, but main is at 0x401650)line"},

      // call-frames
      {"FrameEntryReachesIntoNumber", kX86_64Dynamic, "call-frames",
       [](Found& f) {
         auto& fn = function(f, F::DataInText);
         for (auto& e : f.frame_entries) {
           if (e == *fn.fde) e.end = f.number->address + 4;
         }
         fn.fde->end = f.number->address + 4;
         fn.end = fn.fde->end;
       },
       R"line(FAIL call-frames: entry 0x4014a0-0x4014e4 covers number)line"},
      {"FrameEntryForNumberAlone", kReduced, "call-frames",
       [](Found& f) { f.frame_entries.push_back({f.number->address, f.number->address + f.number->size}); },
       R"line(FAIL call-frames: 10 entries touch the program's code, for 9 functions; )line"
       R"line(entry 0x401890-0x4018a4 covers number)line"},

      // number
      {"NonZeroByteBeforeNumber", kReduced, "number",
       [](Found& f) {
         bool changed = false;
         for (auto& g : f.gaps) {
           if (g.end != f.number->address) continue;
           g.rest_zero = false;
           changed = true;
         }
         require(changed, "a gap before number");
       },
       R"line(FAIL number: number at 0x401890, expected 48 zero bytes after 0x401860 (fill up to 0x401860, not all zero))line"},

      // switch
      {"JumpTableEntryLeavesTheFunction", kI386Static, "switch",
       [](Found& f) { f.jump_tables.at(0).targets.at(7) = function(f, F::DataInText).start; },
       R"line(FAIL switch: entry 0x8049ad0 is not case code after the jump)line"},
      {"JumpTableEntryBeforeTheDispatch", kX86_64Dynamic, "switch",
       [](Found& f) { f.jump_tables.at(0).targets.at(0) = function(f, F::SwitchStatement).start; },
       R"line(FAIL switch: entry 0x401220 is not case code after the jump)line"},
      {"SwitchComparesTheSecondArgument", kI386Static, "switch",
       [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); },
       R"line(FAIL switch: the comparison at 0x8049836 is not of the first argument)line"},
      {"SwitchBoundOfTwenty", kX86_64Dynamic, "switch",
       [](Found& f) {
         bool changed = false;
         for (auto& in : function(f, F::SwitchStatement).code) {
           if (in.op != groundtruth::Opcode::cmp || in.ops.size() != 2 || in.ops[1].kind != groundtruth::Operand::Kind::imm) continue;
           in.ops[1].imm = 20;
           changed = true;
         }
         require(changed, "a comparison with a constant in SwitchStatement");
       },
       R"line(FAIL switch: the jump at 0x401227 follows cmp edi, 0x13; )line"
       R"line(ja 0x40126d; )line"
       R"line(mov eax, edi, not cmp ARG, 19; )line"
       R"line(ja default; )line"
       R"line([mov])line"},
      {"JumpTableOfNineteen", kI386Dynamic, "switch", [](Found& f) { f.jump_tables.at(0).targets.pop_back(); },
       R"line(FAIL switch: the table has 19 entries)line"},
      {"JumpTableInWritableData", kReduced, "switch", [](Found& f) { f.jump_tables.at(0).section = ".data"; },
       R"line(FAIL switch: the table at 0x495008 lies in .data)line"},

      // A table entry that is the dispatch jump itself.
      {"JumpTableEntryAtTheDispatch", kX86_64Dynamic, "switch",
       [](Found& f) { f.jump_tables.at(0).targets.at(3) = f.jump_tables.at(0).dispatch; },
       R"line(FAIL switch: entry 0x401227 is not case code after the jump)line"},
      // tail-calls
      {"TailJumpWithRegisterStillPushed", kX86_64Dynamic, "tail-calls",
       [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCallee)); },
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x40140d jumps with 8 bytes of its frame still on the stack)line"},
      {"TailJumpWithFramePointerStillPushed", kI386Static, "tail-calls",
       [](Found& f) { drop_last_release_before_tail_jump(function(f, F::TailCallHardCaller)); },
       R"line(FAIL tail-calls: TailCallHardCaller->TailCallHardCallee at 0x8049a5f jumps with 4 bytes of its frame still on the stack)line"},
      {"TailJumpReachedWithFrameOnOnePath", kX86_64Dynamic, "tail-calls",
       [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); },
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x40140d jumps with an unknown amount of its frame still on the stack)line"},
      {"TailJumpReachedWithFramePointerOnOnePath", kI386Static, "tail-calls",
       [](Found& f) { jump_to_tail_jump_past_frame_release(function(f, F::TailCallHardCallee)); },
       R"line(FAIL tail-calls: TailCallHardCallee->TailCallHardCaller at 0x8049a12 jumps with an unknown amount of its frame still on the stack)line"},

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
       R"line(FAIL tail-calls: TailCallee jumps to printf at 0x40145c)line"},
      // nonret-calls
      {"NonretContinuationAlsoAJumpTarget", kX86_64Dynamic, "nonret-calls",
       [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); },
       R"line(FAIL nonret-calls: the code after NonReturnCallTestHard's call of NonReturnCall1 at 0x4013a1 is also a jump target; )line"
       R"line(NonReturnCallTestHard returns at 0x4013ac on a path that calls neither exit nor a function that never returns)line"},
      {"NonretContinuationAlsoAJumpTargetI386", kI386Dynamic, "nonret-calls",
       [](Found& f) { jump_to_code_after_nonret_call(f, F::NonReturnCallTestHard); },
       R"line(FAIL nonret-calls: the code after NonReturnCallTestHard's call of NonReturnCall1 at 0x80493c9 is also a jump target; )line"
       R"line(NonReturnCallTestHard returns at 0x80493d3 on a path that calls neither exit nor a function that never returns)line"},

      // NonReturnCall2's exit(0) path jumps to its own return; the call of
      // exit stays in the code, reached by nothing.
      {"NonretExitPathJumpsToItsReturn", kX86_64Dynamic, "nonret-calls", exit_path_jumps_to_its_return,
       R"line(FAIL nonret-calls: NonReturnCall2 returns at 0x401381 on a path that calls neither exit nor a function that never returns)line"},
      {"NonretExitPathJumpsToItsReturnI386", kI386Dynamic, "nonret-calls", exit_path_jumps_to_its_return,
       R"line(FAIL nonret-calls: NonReturnCall2 returns at 0x80493ad on a path that calls neither exit nor a function that never returns)line"},

      // exit-calls: NonReturnCall1's call of exit made a jump.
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
       R"line(FAIL exit-calls: NonReturnCall1 jumps to exit at 0x40134d)line"},

      // switch-arguments
      {"SwitchReadsItsSecondArgumentRegister", kX86_64Dynamic, "switch-arguments",
       [](Found& f) { function(f, F::SwitchStatement).code.at(0).regs_read.push_back(groundtruth::Reg::si); },
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      {"SwitchReadsItsSecondArgumentSlot", kI386Dynamic, "switch-arguments",
       [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); },
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},

      // One case writes %esi, a case laid out after it reads it: in address
      // order the write comes first.
      {"SwitchReadsItsSecondArgumentInALaterCase", kX86_64Dynamic, "switch-arguments",
       [](Found& f) {
         auto& sw = function(f, F::SwitchStatement);
         auto [first, last] = outer_cases(f);
         sw.code.at(index_at(sw, first)).regs_written.push_back(groundtruth::Reg::si);
         sw.code.at(index_at(sw, last)).regs_read.push_back(groundtruth::Reg::si);
       },
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      // A case moves %esp in a way the walk does not follow, then reads the
      // stack: that may be the second argument.
      {"SwitchReadsTheStackAfterMovingIt", kI386Dynamic, "switch-arguments",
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
       },
       R"line(FAIL switch-arguments: SwitchStatement reads its second argument)line"},
      // main jumps over its write of %esi before it calls SwitchStatement: an
      // instruction before that write becomes a conditional jump past it
      // (and past the write of %edi too, where that comes first, as clang
      // orders them).
      {"MainJumpsOverItsSecondArgument", kX86_64Dynamic, "switch-arguments",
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
       },
       R"line(FAIL switch-arguments: main sets 1 of the two arguments (%edi and %esi) before calling SwitchStatement at 0x40118c)line"},
      // no-copied-bodies: main's call of TailCaller lands four bytes into TailCallee instead.
      {"CallIntoTheMiddleOfAFunction", kI386Static, "no-copied-bodies",
       [](Found& f) {
         uint64_t into = function(f, F::TailCallee).start + 4;
         transfer_to(function(f, F::main), function(f, F::TailCaller).start).target = into;
       },
       R"line(FAIL no-copied-bodies: main calls into the middle of TailCallee at 0x8049a74; )line"
       R"line(no call or jump main->TailCaller)line"},
      // An extra call: main calls TailCaller a second time.
      {"MainCallsTailCallerTwice", kI386Static, "no-copied-bodies",
       [](Found& f) {
         auto& main = function(f, F::main);
         size_t first = call_of(main, function(f, F::TailCaller).start);
         size_t k = first + 1;
         while (main.code.at(k).is_call || main.code.at(k).is_jump) ++k;
         groundtruth::Instruction again = replacement(main.code[k], groundtruth::Opcode::other, "call");
         again.is_call = true;
         again.target = function(f, F::TailCaller).start;
         main.code[k] = again;
       },
       R"line(FAIL no-copied-bodies: call or jump main->TailCaller at 2 call sites, the source has 1)line"},
      // NonReturnCallTestHard's third call site calls NonReturnCall2: the same
      // callers and callees, other sites.
      {"ThirdSiteCallsTheOtherFunction", kX86_64Dynamic, "no-copied-bodies",
       [](Found& f) {
         auto& hard = function(f, F::NonReturnCallTestHard);
         hard.code.at(last_call_of(hard, function(f, F::NonReturnCall1).start)).target =
             function(f, F::NonReturnCall2).start;
       },
       R"line(FAIL no-copied-bodies: call or jump NonReturnCallTestHard->NonReturnCall1 at 1 call sites, the source has 2; )line"
       R"line(call or jump NonReturnCallTestHard->NonReturnCall2 at 2 call sites, the source has 1)line"},
  };
  return faults;
}

}  // namespace sample_test
