// One decoded x86 instruction in the reader's own terms: registers by the
// full register they belong to, and the few operations the tool reasons
// about by name. Capstone's ids stay inside the decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace groundtruth {

// A general register and all its parts: Reg::di stands for dil, di, edi and
// rdi alike, so a 32-bit write and a 64-bit read meet. `ip` is the
// instruction pointer (rip-relative operands), `iz` the zero index register
// some no-operation encodings name.
enum class Reg : uint8_t {
  none, ax, bx, cx, dx, si, di, bp, sp,
  r8, r9, r10, r11, r12, r13, r14, r15,
  ip, iz, other,
};

// The operations the tool looks for; everything else is `other`.
enum class Opcode : uint8_t {
  other, nop, cmp, test, jmp, ja, jbe, mov, movabs, lea, push, pop, add, sub, xor_, xchg, leave, hlt, cmov,
};

struct Operand {
  enum class Kind { reg, imm, mem } kind = Kind::reg;
  Reg reg = Reg::none;
  int64_t imm = 0;
  Reg base = Reg::none;   // memory operands: none when absent
  Reg index = Reg::none;  // none when absent (iz counts as absent)
  int scale = 1;
  int64_t disp = 0;
  unsigned size = 0;  // bytes
  friend bool operator==(const Operand&, const Operand&) = default;
};

struct Instruction {
  uint64_t address = 0;
  unsigned size = 0;
  Opcode op = Opcode::other;
  std::string mnemonic;  // as capstone prints it, Intel syntax
  std::string operands;
  std::vector<Operand> ops;
  std::vector<Reg> regs_read;     // explicit and implicit
  std::vector<Reg> regs_written;  // explicit and implicit
  bool is_call = false;
  bool is_jump = false;         // conditional or not
  bool is_conditional = false;  // a conditional jump
  bool is_return = false;
  bool is_indirect = false;     // call or jump through a register or memory
  bool is_fill = false;         // a no-operation instruction of alignment fill
  // Execution cannot go on past it: an undefined instruction, a breakpoint
  // trap, or one that user mode may not run (hlt, iret, sysret, sysexit).
  bool stops = false;
  std::optional<uint64_t> target;  // direct call or jump
  uint64_t next() const { return address + size; }
  bool reads(Reg r) const;
  bool writes(Reg r) const;
};

// "cmp edi, 0x13"
std::string describe(const Instruction& in);

}  // namespace groundtruth
