/*
 * Turns raw x86 bytes into Instruction records with capstone, and offers two helpers for working
 * with them. A Decoder keeps one capstone handle open for its lifetime; decode walks the bytes
 * from front to back, copies what capstone reports into records that own their data, and marks
 * padding. fill_end relies on those marks, while full_register reduces register names to one
 * spelling per register.
 */
#include "decode.h"

#include <capstone/capstone.h>

#include <cctype>
#include <map>
#include <stdexcept>

namespace groundtruth {

namespace {

bool in_group(const cs_detail& d, uint8_t group) {
  for (uint8_t i = 0; i < d.groups_count; ++i) {
    if (d.groups[i] == group) return true;
  }
  return false;
}

// The assembler pads code with instructions that do nothing: nop in all its
// lengths, and on i386 also lea of a register onto itself (lea 0(%esi),%esi)
// and mov of a register to itself.
bool fill_instruction(const Instruction& in, Arch arch) {
  if (in.id == X86_INS_NOP) return true;
  if (in.ops.size() != 2 || in.ops[0].kind != Operand::Kind::reg) return false;
  const Operand& dst = in.ops[0];
  const Operand& src = in.ops[1];
  if (in.id == X86_INS_LEA && src.kind == Operand::Kind::mem) {
    // eiz and riz are the names for an index field that selects no register, so they add nothing
    // to the address.
    bool no_index = src.index.empty() || src.index == "eiz" || src.index == "riz";
    return src.base == dst.reg && no_index && src.disp == 0;
  }
  if (in.id == X86_INS_XCHG && src.kind == Operand::Kind::reg) return src.reg == dst.reg;
  // A 32-bit mov onto itself zero-extends on x86-64, so there it does work.
  if (in.id == X86_INS_MOV && arch == Arch::i386 && src.kind == Operand::Kind::reg) {
    return src.reg == dst.reg;
  }
  return false;
}

}  // namespace

Decoder::Decoder(Arch arch) : arch_(arch) {
  csh h = 0;
  if (cs_open(CS_ARCH_X86, arch == Arch::i386 ? CS_MODE_32 : CS_MODE_64, &h) != CS_ERR_OK) {
    throw std::runtime_error("capstone cannot be opened for x86");
  }
  // decode reads groups and operands through insn->detail, which capstone fills only with this
  // option on.
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  handle_ = h;
}

Decoder::~Decoder() {
  csh h = handle_;
  cs_close(&h);
}

std::vector<Instruction> Decoder::decode(std::span<const uint8_t> bytes, uint64_t address) const {
  csh h = handle_;
  std::vector<Instruction> out;
  const uint8_t* code = bytes.data();
  size_t size = bytes.size();
  uint64_t pc = address;
  cs_insn* insn = cs_malloc(h);
  // Each call advances code, size and pc past one instruction. The loop ends at the first bytes
  // that do not decode, so the result may cover less than the input.
  while (size > 0 && cs_disasm_iter(h, &code, &size, &pc, insn)) {
    const cs_detail& d = *insn->detail;
    Instruction in;
    in.address = insn->address;
    in.size = insn->size;
    in.id = insn->id;
    in.mnemonic = insn->mnemonic;
    in.operands = insn->op_str;
    in.bytes.assign(insn->bytes, insn->bytes + insn->size);
    for (uint8_t i = 0; i < d.x86.op_count; ++i) {
      const cs_x86_op& op = d.x86.operands[i];
      Operand o;
      o.size = op.size;
      switch (op.type) {
        case X86_OP_REG:
          o.kind = Operand::Kind::reg;
          o.reg = cs_reg_name(h, op.reg);
          break;
        case X86_OP_IMM:
          o.kind = Operand::Kind::imm;
          o.imm = op.imm;
          break;
        case X86_OP_MEM:
          o.kind = Operand::Kind::mem;
          if (op.mem.base != X86_REG_INVALID) o.base = cs_reg_name(h, op.mem.base);
          if (op.mem.index != X86_REG_INVALID) o.index = cs_reg_name(h, op.mem.index);
          o.scale = op.mem.scale;
          o.disp = op.mem.disp;
          break;
        default:
          // This continues the operand loop, skipping the push_back below: an operand of another
          // kind is left out, and ops can be shorter than capstone's own list.
          continue;
      }
      in.ops.push_back(std::move(o));
    }
    cs_regs read{};
    cs_regs written{};
    uint8_t nread = 0;
    uint8_t nwritten = 0;
    if (cs_regs_access(h, insn, read, &nread, written, &nwritten) == CS_ERR_OK) {
      for (uint8_t i = 0; i < nread; ++i) in.regs_read.push_back(cs_reg_name(h, read[i]));
      for (uint8_t i = 0; i < nwritten; ++i) in.regs_written.push_back(cs_reg_name(h, written[i]));
    }
    in.is_call = in_group(d, CS_GRP_CALL);
    in.is_jump = in_group(d, CS_GRP_JUMP);
    in.is_conditional = in.is_jump && in.id != X86_INS_JMP;
    in.is_return = in_group(d, CS_GRP_RET);
    if ((in.is_call || in.is_jump) && !in.ops.empty()) {
      if (in.ops[0].kind == Operand::Kind::imm) {
        // Capstone reports a relative branch's immediate as the absolute destination, so the
        // instruction's address is not added here.
        in.target = static_cast<uint64_t>(in.ops[0].imm);
      } else {
        in.is_indirect = true;
      }
    }
    // Comes after the operand loop because the test looks at id and ops.
    in.is_fill = fill_instruction(in, arch_);
    out.push_back(std::move(in));
  }
  cs_free(insn, 1);
  return out;
}

// Follows an unbroken run of fill from start. With start 0x100, fill of 3 and then 2 bytes, and a
// push at 0x105, the result is 0x105; if the first instruction is not at start or is not fill, the
// result is start itself.
uint64_t fill_end(const std::vector<Instruction>& code, uint64_t start) {
  uint64_t end = start;
  for (const auto& in : code) {
    if (in.address != end || !in.is_fill) break;
    end = in.next();
  }
  return end;
}

std::string full_register(const std::string& reg) {
  static const std::map<std::string, std::string> widen = {
      {"al", "rax"},  {"ah", "rax"},  {"ax", "rax"},  {"eax", "rax"}, {"bl", "rbx"},  {"bh", "rbx"},
      {"bx", "rbx"},  {"ebx", "rbx"}, {"cl", "rcx"},  {"ch", "rcx"},  {"cx", "rcx"},  {"ecx", "rcx"},
      {"dl", "rdx"},  {"dh", "rdx"},  {"dx", "rdx"},  {"edx", "rdx"}, {"sil", "rsi"}, {"si", "rsi"},
      {"esi", "rsi"}, {"dil", "rdi"}, {"di", "rdi"},  {"edi", "rdi"}, {"bpl", "rbp"}, {"bp", "rbp"},
      {"ebp", "rbp"}, {"spl", "rsp"}, {"sp", "rsp"},  {"esp", "rsp"},
  };
  if (auto it = widen.find(reg); it != widen.end()) return it->second;
  // r8d, r8w, r8b -> r8
  if (reg.size() >= 3 && reg[0] == 'r' && std::isdigit(static_cast<unsigned char>(reg[1]))) {
    // Keeps the r and the digits after it: for r10d, n stops at 3 and the result is r10.
    size_t n = 1;
    while (n < reg.size() && std::isdigit(static_cast<unsigned char>(reg[n]))) ++n;
    return reg.substr(0, n);
  }
  // Names that are already full, such as rax, and those outside these families, such as xmm0, come
  // back unchanged.
  return reg;
}

}  // namespace groundtruth
