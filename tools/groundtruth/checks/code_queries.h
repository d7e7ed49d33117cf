// Questions about a function's decoded code that several checks ask: which
// instruction lies at an address, what a straight path from an address meets
// first, what the calling convention's arguments hold before a call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "facts.h"
#include "text.h"

namespace groundtruth {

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
// straight code before it sets one (x86-64: %edi; i386: the word at (%esp)).
std::optional<int64_t> first_argument_constant(const Function& fn, size_t call, Arch arch);

// How many of the first two argument slots the straight code before the call
// at code[call] writes, back to the previous call or the function's start.
int arguments_set(const Function& fn, size_t call, Arch arch);

// Whether `reg` holds the function's first argument at code[at]: on x86-64
// it is %rdi unchanged; on i386 a register loaded from the argument's stack
// slot and not written since.
bool holds_first_argument(const Function& fn, size_t at, Reg reg, Arch arch);

// Whether the function reads its argument number `n` (0 the first) as it
// arrives: on x86-64 its register before anything writes it, on i386 its
// stack slot.
bool reads_argument(const Function& fn, int n, Arch arch);

// How many bytes the function has pushed below the stack pointer it was
// entered with, when the instruction at code[at] runs; nullopt where the
// stack moves in a way not followed here (an `and` that aligns it), and
// where two paths reach the instruction with different depths.
std::optional<int64_t> stack_depth(const Function& fn, size_t at, Arch arch);

}  // namespace groundtruth
