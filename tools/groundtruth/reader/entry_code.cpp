#include "entry_code.h"

#include <map>
#include <vector>

namespace groundtruth {

std::optional<uint64_t> main_from_entry_code(const ElfFile& file, const Decoder& decoder, Arch arch) {
  uint64_t entry = file.header().e_entry;
  const ElfSection* s = file.section_at(entry);
  if (s == nullptr || s->type == SHT_NOBITS || !(s->flags & SHF_EXECINSTR)) return std::nullopt;
  uint64_t room = std::min<uint64_t>(96, s->address + s->size - entry);
  auto code = decoder.decode(file.bytes_at_address(entry, room, "entry code"), entry);

  std::map<Reg, uint64_t> constant;  // registers holding a known value
  std::vector<std::optional<uint64_t>> pushed;
  for (size_t i = 0; i < code.size(); ++i) {
    const Instruction& in = code[i];
    if (in.is_call) {
      bool never_returns = i + 1 < code.size() && code[i + 1].op == Opcode::hlt;
      if (never_returns) {
        if (arch == Arch::x86_64) {
          auto it = constant.find(Reg::di);
          return it == constant.end() ? std::nullopt : std::optional<uint64_t>(it->second);
        }
        return pushed.empty() ? std::nullopt : pushed.back();
      }
      continue;
    }
    if (in.op == Opcode::push && in.ops.size() == 1) {
      const Operand& o = in.ops[0];
      if (o.kind == Operand::Kind::imm) pushed.push_back(address_of(o.imm, false));
      else if (o.kind == Operand::Kind::reg && constant.count(o.reg)) pushed.push_back(constant[o.reg]);
      else pushed.push_back(std::nullopt);
      continue;
    }
    if ((in.op == Opcode::mov || in.op == Opcode::movabs) && in.ops.size() == 2 &&
        in.ops[0].kind == Operand::Kind::reg && in.ops[1].kind == Operand::Kind::imm) {
      constant[in.ops[0].reg] = static_cast<uint64_t>(in.ops[1].imm);
      continue;
    }
    if (in.op == Opcode::lea && in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg &&
        in.ops[1].kind == Operand::Kind::mem && in.ops[1].base == Reg::ip && in.ops[1].index == Reg::none) {
      // Position-independent entry code: lea main(%rip), %rdi.
      constant[in.ops[0].reg] = in.next() + static_cast<uint64_t>(in.ops[1].disp);
      continue;
    }
    for (Reg r : in.regs_written) constant.erase(r);
  }
  return std::nullopt;
}

}  // namespace groundtruth
