#include "decoder.h"

#include <capstone/capstone.h>

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "fault.h"

namespace groundtruth {

namespace {

bool in_group(const cs_detail& d, uint8_t group) {
  for (uint8_t i = 0; i < d.groups_count; ++i) {
    if (d.groups[i] == group) return true;
  }
  return false;
}

// Each full register with capstone's names of all its parts.
struct RegisterParts {
  Reg full;
  std::initializer_list<unsigned> parts;
};

// Folding loses which part was used: al, ah and eax all become Reg::ax. Code that follows a value
// through a register can therefore match on one name, but has to take the width from the operand's
// size.
const RegisterParts kRegisterParts[] = {
    {Reg::ax, {X86_REG_AL, X86_REG_AH, X86_REG_AX, X86_REG_EAX, X86_REG_RAX}},
    {Reg::bx, {X86_REG_BL, X86_REG_BH, X86_REG_BX, X86_REG_EBX, X86_REG_RBX}},
    {Reg::cx, {X86_REG_CL, X86_REG_CH, X86_REG_CX, X86_REG_ECX, X86_REG_RCX}},
    {Reg::dx, {X86_REG_DL, X86_REG_DH, X86_REG_DX, X86_REG_EDX, X86_REG_RDX}},
    {Reg::si, {X86_REG_SIL, X86_REG_SI, X86_REG_ESI, X86_REG_RSI}},
    {Reg::di, {X86_REG_DIL, X86_REG_DI, X86_REG_EDI, X86_REG_RDI}},
    {Reg::bp, {X86_REG_BPL, X86_REG_BP, X86_REG_EBP, X86_REG_RBP}},
    {Reg::sp, {X86_REG_SPL, X86_REG_SP, X86_REG_ESP, X86_REG_RSP}},
    {Reg::r8, {X86_REG_R8B, X86_REG_R8W, X86_REG_R8D, X86_REG_R8}},
    {Reg::r9, {X86_REG_R9B, X86_REG_R9W, X86_REG_R9D, X86_REG_R9}},
    {Reg::r10, {X86_REG_R10B, X86_REG_R10W, X86_REG_R10D, X86_REG_R10}},
    {Reg::r11, {X86_REG_R11B, X86_REG_R11W, X86_REG_R11D, X86_REG_R11}},
    {Reg::r12, {X86_REG_R12B, X86_REG_R12W, X86_REG_R12D, X86_REG_R12}},
    {Reg::r13, {X86_REG_R13B, X86_REG_R13W, X86_REG_R13D, X86_REG_R13}},
    {Reg::r14, {X86_REG_R14B, X86_REG_R14W, X86_REG_R14D, X86_REG_R14}},
    {Reg::r15, {X86_REG_R15B, X86_REG_R15W, X86_REG_R15D, X86_REG_R15}},
    {Reg::ip, {X86_REG_IP, X86_REG_EIP, X86_REG_RIP}},
    {Reg::iz, {X86_REG_EIZ, X86_REG_RIZ}},
};

// Capstone's register to the full register it is part of.
Reg full_register(unsigned r) {
  // No register at all, such as a memory operand without a base, stays distinct from a register
  // that the table doesn't list, which becomes Reg::other.
  if (r == X86_REG_INVALID) return Reg::none;
  for (const auto& reg : kRegisterParts)
    if (std::find(reg.parts.begin(), reg.parts.end(), r) != reg.parts.end()) return reg.full;
  return Reg::other;
}

// Instructions after which a program's execution cannot go on. By mnemonic,
// since the capstone versions in use name ud1 differently.
bool stops_execution(const char* mnemonic) {
  static const char* const kStops[] = {"hlt", "ud0", "ud1", "ud2", "ud2b", "int1", "int3", "iret", "iretd", "iretq",
                                       "sysret", "sysretq", "sysexit", "sysexitq"};
  return std::any_of(std::begin(kStops), std::end(kStops), [&](const char* s) { return std::string_view(s) == mnemonic; });
}

// Among conditional jumps only ja and jbe keep their own opcode; others become Opcode::other and
// are recognised by the is_jump and is_conditional flags. The listed cmov forms share one opcode,
// so their condition is left only in the mnemonic.
Opcode opcode(unsigned id) {
  switch (id) {
    case X86_INS_NOP: return Opcode::nop;
    case X86_INS_CMP: return Opcode::cmp;
    case X86_INS_TEST: return Opcode::test;
    case X86_INS_JMP: return Opcode::jmp;
    case X86_INS_JA: return Opcode::ja;
    case X86_INS_JBE: return Opcode::jbe;
    case X86_INS_MOV: return Opcode::mov;
    case X86_INS_MOVABS: return Opcode::movabs;
    case X86_INS_LEA: return Opcode::lea;
    case X86_INS_PUSH: return Opcode::push;
    case X86_INS_POP: return Opcode::pop;
    case X86_INS_ADD: return Opcode::add;
    case X86_INS_SUB: return Opcode::sub;
    case X86_INS_XOR: return Opcode::xor_;
    case X86_INS_XCHG: return Opcode::xchg;
    case X86_INS_LEAVE: return Opcode::leave;
    case X86_INS_HLT: return Opcode::hlt;
    case X86_INS_CMOVA: case X86_INS_CMOVAE: case X86_INS_CMOVB: case X86_INS_CMOVBE: case X86_INS_CMOVE:
    case X86_INS_CMOVG: case X86_INS_CMOVGE: case X86_INS_CMOVL: case X86_INS_CMOVLE: case X86_INS_CMOVNE:
    case X86_INS_CMOVNO: case X86_INS_CMOVNP: case X86_INS_CMOVNS: case X86_INS_CMOVO: case X86_INS_CMOVP:
    case X86_INS_CMOVS:
      return Opcode::cmov;
  }
  return Opcode::other;
}

// The assembler pads code with instructions that do nothing: nop in all its
// lengths, and on i386 also lea of a register onto itself (lea 0(%esi),%esi)
// and mov of a register to itself. Registers are compared exactly here,
// parts not folded: lea %esi,[%rsi] on x86-64 does work.
bool fill_instruction(const cs_insn& insn, Arch arch) {
  if (insn.id == X86_INS_NOP) return true;
  const cs_x86& x = insn.detail->x86;
  if (x.op_count != 2 || x.operands[0].type != X86_OP_REG) return false;
  const cs_x86_op& dst = x.operands[0];
  const cs_x86_op& src = x.operands[1];
  if (insn.id == X86_INS_LEA && src.type == X86_OP_MEM) {
    // eiz and riz are capstone's names for an index field that selects no register, so lea
    // 0(%esi,%eiz,1),%esi still counts as fill.
    bool no_index = src.mem.index == X86_REG_INVALID || src.mem.index == X86_REG_EIZ || src.mem.index == X86_REG_RIZ;
    return src.mem.base == dst.reg && no_index && src.mem.disp == 0;
  }
  if (insn.id == X86_INS_XCHG && src.type == X86_OP_REG) return src.reg == dst.reg;
  // A 32-bit mov onto itself zero-extends on x86-64, so there it does work.
  if (insn.id == X86_INS_MOV && arch == Arch::i386 && src.type == X86_OP_REG) return src.reg == dst.reg;
  return false;
}

}  // namespace

// Takes a full register: the lists were folded, so a read of %al is found by asking for Reg::ax.
bool Instruction::reads(Reg r) const { return std::find(regs_read.begin(), regs_read.end(), r) != regs_read.end(); }

bool Instruction::writes(Reg r) const {
  return std::find(regs_written.begin(), regs_written.end(), r) != regs_written.end();
}

std::string describe(const Instruction& in) {
  return in.operands.empty() ? in.mnemonic : in.mnemonic + " " + in.operands;
}


Decoder::Decoder(Arch arch) : arch_(arch) {
  csh h = 0;
  if (cs_open(CS_ARCH_X86, arch == Arch::i386 ? CS_MODE_32 : CS_MODE_64, &h) != CS_ERR_OK) {
    throw FaultError::in_tool("capstone cannot be opened for x86");
  }
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  handle_ = h;
}

Decoder::~Decoder() {
  // cs_close takes a pointer and clears the handle behind it, hence the local copy.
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
  while (size > 0 && cs_disasm_iter(h, &code, &size, &pc, insn)) {
    const cs_detail& d = *insn->detail;
    Instruction in;
    in.address = insn->address;
    in.size = insn->size;
    in.op = opcode(insn->id);
    in.mnemonic = insn->mnemonic;
    in.operands = insn->op_str;
    for (uint8_t i = 0; i < d.x86.op_count; ++i) {
      const cs_x86_op& op = d.x86.operands[i];
      Operand o;
      o.size = op.size;
      switch (op.type) {
        case X86_OP_REG:
          o.kind = Operand::Kind::reg;
          o.reg = full_register(op.reg);
          break;
        case X86_OP_IMM:
          o.kind = Operand::Kind::imm;
          o.imm = op.imm;
          break;
        case X86_OP_MEM:
          o.kind = Operand::Kind::mem;
          o.base = full_register(op.mem.base);
          o.index = full_register(op.mem.index);
          if (o.index == Reg::iz) o.index = Reg::none;
          o.scale = op.mem.scale;
          o.disp = op.mem.disp;
          break;
        default:
          continue;
      }
      in.ops.push_back(o);
    }
    cs_regs read{};
    cs_regs written{};
    uint8_t nread = 0;
    uint8_t nwritten = 0;
    if (cs_regs_access(h, insn, read, &nread, written, &nwritten) == CS_ERR_OK) {
      for (uint8_t i = 0; i < nread; ++i) in.regs_read.push_back(full_register(read[i]));
      for (uint8_t i = 0; i < nwritten; ++i) in.regs_written.push_back(full_register(written[i]));
    }
    in.is_call = in_group(d, CS_GRP_CALL);
    in.is_jump = in_group(d, CS_GRP_JUMP);
    in.is_conditional = in.is_jump && in.op != Opcode::jmp;
    in.is_return = in_group(d, CS_GRP_RET);
    if ((in.is_call || in.is_jump) && !in.ops.empty()) {
      if (in.ops[0].kind == Operand::Kind::imm) {
        in.target = static_cast<uint64_t>(in.ops[0].imm);
      } else {
        in.is_indirect = true;
      }
    }
    in.is_fill = fill_instruction(*insn, arch_);
    in.stops = stops_execution(insn->mnemonic);
    out.push_back(std::move(in));
  }
  cs_free(insn, 1);
  return out;
}

// Stops at the first instruction that isn't fill or doesn't begin where the one before ended. With
// start 0x1003 and nops of 5 and 8 bytes the result is 0x1010; with no fill at the front it is
// `start` itself.
uint64_t fill_end(const std::vector<Instruction>& code, uint64_t start) {
  uint64_t end = start;
  for (const auto& in : code) {
    if (in.address != end || !in.is_fill) break;
    end = in.next();
  }
  return end;
}

}  // namespace groundtruth
