// Questions about a function's decoded code that several checks ask: which
// instruction lies at an address, what a straight path from an address meets
// first, what the calling convention's arguments hold before a call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facts.h"
#include "text.h"

namespace groundtruth {

// The instructions that may run right after code[i] inside the function, as
// its blocks say: the next one inside a block; after a block's last
// instruction its successors inside the function (a return, an instruction
// that stops execution and a call of exit have none; a jump through the switch's table has its cases).
std::vector<size_t> successors_of(const Function& fn, size_t i);

// A forward analysis of the function from its entry along every path:
// `step(i, state)` turns the state before code[i] into the state after it,
// and where paths meet `merge(a, b)` joins their states (it must only ever
// lose information, so that the walk ends). The state before each
// instruction; none for an instruction that no path reaches.
template <typename State, typename Step, typename Merge>
std::vector<std::optional<State>> along_every_path(const Function& fn, State entry, Step step, Merge merge) {
  std::vector<std::optional<State>> before(fn.code.size());
  if (fn.code.empty()) return before;
  before[0] = std::move(entry);
  std::vector<size_t> work = {0};
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    State after = step(i, *before[i]);
    for (size_t k : successors_of(fn, i)) {
      if (!before[k]) {
        before[k] = after;
        work.push_back(k);
        continue;
      }
      State merged = merge(*before[k], after);
      if (!(merged == *before[k])) {
        before[k] = std::move(merged);
        work.push_back(k);
      }
    }
  }
  return before;
}

// The first thing a path meets when it runs on from `address` through plain
// instructions, fill and unconditional jumps inside the function.
struct PathStep {
  enum class Kind { compare, call, branch, ret, end } kind = Kind::end;
  const Instruction* instruction = nullptr;  // null for `end`
};
PathStep follow_path(const Function& fn, uint64_t address);

// True when the bytes from `address` to the function's end are only fill.
bool only_fill_until_end(const Function& fn, uint64_t address);

// The constant the call at code[call] passes as its first argument, when the
// straight code before it sets one (x86-64: %edi; i386: the word at (%esp))
// and no other path enters that code between the setting and the call.
// Takes the code alone, so that naming can ask it before the model is built.
std::optional<int64_t> first_argument_constant(const std::vector<Instruction>& code, size_t call, Arch arch);

// How many of the first two argument slots are written on every path from
// the function's entry to the call at code[call], since that path's last
// call (x86-64: %edi and %esi; i386: the words at (%esp) and 4(%esp) at the
// call, by stores or pushes).
int arguments_set(const Function& fn, size_t call, Arch arch);

// Whether `reg` holds the function's first argument at code[at] on every
// path there: on x86-64 %rdi or a copy of it, unchanged; on i386 a register
// loaded from the argument's stack slot and not written since.
bool holds_first_argument(const Function& fn, size_t at, Reg reg, Arch arch);

// Whether some path through the function reads its argument number `n` (0
// the first) as it arrived: on x86-64 its register before anything writes
// it; on i386 its stack slot, or a stack slot the walk cannot place (a read
// through a stack pointer it lost track of), which may be it.
bool reads_argument(const Function& fn, int n, Arch arch);

// How many bytes the function has pushed below the stack pointer it was
// entered with, when the instruction at code[at] runs; nullopt where the
// stack moves in a way not followed here (an `and` that aligns it), and
// where two paths reach the instruction with different depths.
std::optional<int64_t> stack_depth(const Function& fn, size_t at);

// The stack before each instruction of the function, along every path from
// its entry: what the builder keeps as Function::stack, once per function.
std::vector<std::optional<StackState>> stack_states(const Function& fn, Arch arch);

}  // namespace groundtruth
