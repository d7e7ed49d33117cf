#include "entry_code.h"

#include <map>
#include <vector>

#include "file_structure.h"

namespace groundtruth {

namespace {

// Code the entry code reaches through a call or a jump, decoded a few
// instructions deep; empty when the address holds no code.
std::vector<Instruction> code_at(const ElfFile& file, const Decoder& decoder, uint64_t address, uint64_t bytes) {
  const ElfSection* s = file.section_at(address);
  if (!holds_code(s)) return {};
  uint64_t room = std::min<uint64_t>(bytes, s->address + s->size - address);
  return decoder.decode(file.bytes_at_address(address, room, "entry code"), address);
}

// i386 position-independent code finds its own address with a call of a
// routine that only loads its return address into a register:
// `mov (%esp),%ebx; ret`. The register that routine loads, if it is one.
std::optional<Reg> pc_thunk_register(const ElfFile& file, const Decoder& decoder, uint64_t target) {
  auto code = code_at(file, decoder, target, 8);
  if (code.size() < 2 || code[0].op != Opcode::mov || code[0].ops.size() != 2 || !code[1].is_return) {
    return std::nullopt;
  }
  const Operand& dst = code[0].ops[0];
  const Operand& src = code[0].ops[1];
  if (dst.kind != Operand::Kind::reg || src.kind != Operand::Kind::mem || src.base != Reg::sp ||
      src.index != Reg::none || src.disp != 0) {
    return std::nullopt;
  }
  return dst.reg;
}

// Newer C libraries hand over a stub that only jumps to `main`
// (`__wrap_main: jmp main`); the address that counts is the jump's target.
uint64_t through_jump_stub(const ElfFile& file, const Decoder& decoder, uint64_t address) {
  auto code = code_at(file, decoder, address, 16);
  if (!code.empty() && code[0].op == Opcode::jmp && code[0].target) return *code[0].target;
  return address;
}

}  // namespace

EntryHandOver read_entry_hand_over(const ElfFile& file, const Decoder& decoder, Arch arch) {
  uint64_t entry = file.header().e_entry;
  auto code = code_at(file, decoder, entry, 96);
  const bool is_64 = arch == Arch::x86_64;

  std::map<Reg, uint64_t> constant;  // registers holding a known value
  std::vector<std::optional<uint64_t>> pushed;
  auto known = [&](Reg r) { return constant.count(r) ? std::optional<uint64_t>(constant[r]) : std::nullopt; };
  for (size_t i = 0; i < code.size(); ++i) {
    const Instruction& in = code[i];
    if (in.is_call) {
      bool never_returns = i + 1 < code.size() && code[i + 1].op == Opcode::hlt;
      if (never_returns) {
        EntryHandOver out;
        out.call_at = in.address;
        out.call_target = in.target;
        if (in.is_indirect && !in.ops.empty() && in.ops[0].kind == Operand::Kind::mem && in.ops[0].index == Reg::none) {
          // call *slot: absolute, rip-relative, or off a register of known value.
          const Operand& m = in.ops[0];
          std::optional<uint64_t> base = m.base == Reg::none ? std::optional<uint64_t>(0)
                                         : m.base == Reg::ip ? std::optional<uint64_t>(in.next())
                                                             : known(m.base);
          if (base) out.call_slot = address_of(static_cast<int64_t>(*base + static_cast<uint64_t>(m.disp)), is_64);
        }
        std::optional<uint64_t> main = is_64 ? known(Reg::di) : pushed.empty() ? std::nullopt : pushed.back();
        if (main) out.main = through_jump_stub(file, decoder, *main);
        return out;
      }
      // Any call may change any register the convention lets it, but the
      // pc thunk sets exactly one, to the address after the call.
      std::optional<Reg> thunk = in.target ? pc_thunk_register(file, decoder, *in.target) : std::nullopt;
      if (thunk) constant[*thunk] = in.next();
      continue;
    }
    if (in.op == Opcode::push && in.ops.size() == 1) {
      const Operand& o = in.ops[0];
      if (o.kind == Operand::Kind::imm) pushed.push_back(address_of(o.imm, false));
      else if (o.kind == Operand::Kind::reg) pushed.push_back(known(o.reg));
      else pushed.push_back(std::nullopt);
      continue;
    }
    const bool to_reg = in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg;
    const Operand* src = to_reg ? &in.ops[1] : nullptr;
    if ((in.op == Opcode::mov || in.op == Opcode::movabs) && to_reg && src->kind == Operand::Kind::imm) {
      constant[in.ops[0].reg] = address_of(src->imm, is_64);
      continue;
    }
    if (in.op == Opcode::add && to_reg && src->kind == Operand::Kind::imm && known(in.ops[0].reg)) {
      // The pc thunk's value made into the GOT's address.
      constant[in.ops[0].reg] = address_of(static_cast<int64_t>(constant[in.ops[0].reg]) + src->imm, is_64);
      continue;
    }
    if (in.op == Opcode::lea && to_reg && src->kind == Operand::Kind::mem && src->index == Reg::none) {
      // lea main(%rip),%rdi on x86-64; lea main@GOTOFF(%ebx),%eax on i386.
      std::optional<uint64_t> base = src->base == Reg::ip ? std::optional<uint64_t>(in.next()) : known(src->base);
      if (base) {
        constant[in.ops[0].reg] = address_of(static_cast<int64_t>(*base) + src->disp, is_64);
        continue;
      }
    }
    for (Reg r : in.regs_written) constant.erase(r);
  }
  return {};
}

}  // namespace groundtruth
