// What the reader's decoder makes of x86 bytes, one case a line: the bytes,
// the instruction in assembler form (for the reader of this table only), and
// the whole of what decode() gives for them, rendered as text, with how many
// bytes fill_end() counts as no-operation fill from the first.
//
// Each instruction renders as
//   SIZE OPCODE [fill] [call] [jump] [conditional] [indirect] [return] [-> TARGET] [(OPERANDS)] r:READS w:WRITTEN
// with "; " between instructions. Registers are the reader's full registers
// (dil, di, edi and rdi are all `di`), in Reg's order, each once; `other` is
// any register outside Reg's list (flags, segments). An operand is a
// register as FULL:BYTES, an immediate in hex, or memory as
// mBYTES[BASE+INDEX*SCALE+DISP].
//
// Where capstone's versions disagree, a register in READS is marked with a
// '?' and may be listed or not: capstone 4 lists a conditional move's
// destination (kept when the condition fails) among what it reads and the
// zero index register riz not; capstone 5 the other way round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decoder.h"
#include "test_name.h"

namespace groundtruth {
namespace {

// The addresses the cases are decoded at: the usual start of .text's code
// for each processor, so that targets read as they would in a deliverable.
constexpr uint64_t kI386At = 0x8049000;
constexpr uint64_t kX86_64At = 0x401000;

struct DecoderCase {
  Arch arch;
  const char* bytes;     // hex, spaces between bytes
  const char* assembly;  // not compared
  const char* decoded;   // the rendering above; "" when nothing decodes
  unsigned fill;         // fill_end(code, start) - start
};

void PrintTo(const DecoderCase& c, std::ostream* os) { *os << to_string(c.arch) << " " << c.bytes; }

constexpr Arch k32 = Arch::i386;
constexpr Arch k64 = Arch::x86_64;

// clang-format off
const DecoderCase kCases[] = {
    // No-operation fill as assemblers and compilers pad with it, each length.
    {k32, "90",                            "nop",                              "1 nop fill r:- w:-", 1},
    {k32, "66 90",                         "xchg %ax,%ax (data16 nop)",        "2 nop fill r:- w:-", 2},
    {k32, "0f 1f 00",                      "nopl (%eax)",                      "3 nop fill (m4[ax]) r:ax w:-", 3},
    {k32, "0f 1f 40 00",                   "nopl 0x0(%eax)",                   "4 nop fill (m4[ax]) r:ax w:-", 4},
    {k32, "0f 1f 44 00 00",                "nopl 0x0(%eax,%eax,1)",            "5 nop fill (m4[ax+ax*1]) r:ax w:-", 5},
    {k32, "66 0f 1f 44 00 00",             "nopw 0x0(%eax,%eax,1)",            "6 nop fill (m2[ax+ax*1]) r:ax w:-", 6},
    {k32, "0f 1f 80 00 00 00 00",          "nopl 0x0(%eax)",                   "7 nop fill (m4[ax]) r:ax w:-", 7},
    {k32, "0f 1f 84 00 00 00 00 00",       "nopl 0x0(%eax,%eax,1)",            "8 nop fill (m4[ax+ax*1]) r:ax w:-", 8},
    {k32, "66 0f 1f 84 00 00 00 00 00",    "nopw 0x0(%eax,%eax,1)",            "9 nop fill (m2[ax+ax*1]) r:ax w:-", 9},
    {k32, "66 2e 0f 1f 84 00 00 00 00 00", "nopw %cs:0x0(%eax,%eax,1)",        "10 nop fill (m2[ax+ax*1]) r:ax,other w:-", 10},
    {k32, "87 c0",                         "xchg %eax,%eax",                   "2 xchg fill (ax:4, ax:4) r:ax w:ax", 2},
    {k32, "66 87 c0",                      "xchg %ax,%ax",                     "3 xchg fill (ax:2, ax:2) r:ax w:ax", 3},
    // i386 also pads with lea and mov of a register onto itself.
    {k32, "8d 76 00",                      "lea 0x0(%esi),%esi",               "3 lea fill (si:4, m4[si]) r:si w:si", 3},
    {k32, "8d 74 26 00",                   "lea 0x0(%esi,%eiz,1),%esi",        "4 lea fill (si:4, m4[si]) r:si w:si", 4},
    {k32, "8d b6 00 00 00 00",             "lea 0x0(%esi),%esi",               "6 lea fill (si:4, m4[si]) r:si w:si", 6},
    {k32, "8d b4 26 00 00 00 00",          "lea 0x0(%esi,%eiz,1),%esi",        "7 lea fill (si:4, m4[si]) r:si w:si", 7},
    {k32, "8d bc 27 00 00 00 00",          "lea 0x0(%edi,%eiz,1),%edi",        "7 lea fill (di:4, m4[di]) r:di w:di", 7},
    {k32, "89 f6",                         "mov %esi,%esi",                    "2 mov fill (si:4, si:4) r:si w:si", 2},
    // Look alike, but do work.
    {k32, "8d 76 01",                      "lea 0x1(%esi),%esi",               "3 lea (si:4, m4[si+0x1]) r:si w:si", 0},
    {k32, "8d 77 00",                      "lea 0x0(%edi),%esi",               "3 lea (si:4, m4[di]) r:di w:si", 0},
    {k32, "89 f7",                         "mov %esi,%edi",                    "2 mov (di:4, si:4) r:si w:di", 0},
    // A run of fill ends at the first instruction that is none, and decoding
    // at the first bytes that are no instruction (here one cut short).
    {k32, "90 8d 76 00 c3",                "nop; lea 0x0(%esi),%esi; ret",     "1 nop fill r:- w:-; 3 lea fill (si:4, m4[si]) r:si w:si; 1 other return r:sp w:sp", 4},
    {k32, "8d 76 00 8d 76 01",             "lea 0x0(%esi),%esi; lea 0x1(%esi),%esi", "3 lea fill (si:4, m4[si]) r:si w:si; 3 lea (si:4, m4[si+0x1]) r:si w:si", 3},
    {k32, "90 8d 74",                      "nop; a cut lea",                   "1 nop fill r:- w:-", 1},
    // Every part of a register is the full register.
    {k32, "b0 01",                         "mov $0x1,%al",                     "2 mov (ax:1, 0x1) r:- w:ax", 0},
    {k32, "b4 01",                         "mov $0x1,%ah",                     "2 mov (ax:1, 0x1) r:- w:ax", 0},
    {k32, "66 b8 01 00",                   "mov $0x1,%ax",                     "4 mov (ax:2, 0x1) r:- w:ax", 0},
    {k32, "b8 01 00 00 00",                "mov $0x1,%eax",                    "5 mov (ax:4, 0x1) r:- w:ax", 0},
    {k32, "88 c8",                         "mov %cl,%al",                      "2 mov (ax:1, cx:1) r:cx w:ax", 0},
    {k32, "31 c0",                         "xor %eax,%eax",                    "2 xor_ (ax:4, ax:4) r:ax w:ax,other", 0},
    // Direct transfers: the target from the next instruction's address, in
    // 32 bits on i386.
    {k32, "eb 10",                         "jmp (short, forward)",             "2 jmp jump -> 0x8049012 (0x8049012) r:- w:-", 0},
    {k32, "eb fe",                         "jmp (short, to itself)",           "2 jmp jump -> 0x8049000 (0x8049000) r:- w:-", 0},
    {k32, "e9 f0 ff ff ff",                "jmp (near, back)",                 "5 jmp jump -> 0x8048ff5 (0x8048ff5) r:- w:-", 0},
    {k32, "e9 00 00 00 f8",                "jmp (near, past 4 GiB: wraps)",    "5 jmp jump -> 0x49005 (0x49005) r:- w:-", 0},
    {k32, "e8 10 00 00 00",                "call",                             "5 other call -> 0x8049015 (0x8049015) r:sp,ip w:sp", 0},
    {k32, "74 10",                         "je (short)",                       "2 other jump conditional -> 0x8049012 (0x8049012) r:other w:-", 0},
    {k32, "0f 84 10 00 00 00",             "je (near)",                        "6 other jump conditional -> 0x8049016 (0x8049016) r:other w:-", 0},
    {k32, "77 f0",                         "ja (short, back)",                 "2 ja jump conditional -> 0x8048ff2 (0x8048ff2) r:other w:-", 0},
    // Indirect transfers: no target.
    {k32, "ff 24 85 10 a0 04 08",          "jmp *0x804a010(,%eax,4) (a table)", "7 jmp jump indirect (m4[ax*4+0x804a010]) r:ax w:-", 0},
    {k32, "ff e0",                         "jmp *%eax",                        "2 jmp jump indirect (ax:4) r:ax w:-", 0},
    {k32, "ff d0",                         "call *%eax",                       "2 other call indirect (ax:4) r:ax,sp w:sp", 0},
    {k32, "ff 15 10 a0 04 08",             "call *0x804a010",                  "6 other call indirect (m4[0x804a010]) r:sp w:sp", 0},
    {k32, "c3",                            "ret",                              "1 other return r:sp w:sp", 0},
    {k32, "c2 08 00",                      "ret $0x8",                         "3 other return (0x8) r:sp w:sp", 0},
    {k32, "f3 c3",                         "repz ret",                         "2 other return r:sp w:sp", 0},
    {k32, "f4",                            "hlt",                              "1 hlt r:- w:-", 0},
    {k32, "0f 4d c1",                      "cmovge %ecx,%eax",                 "3 cmov (ax:4, cx:4) r:ax?,cx,other w:ax", 0},

    {k64, "90",                            "nop",                              "1 nop fill r:- w:-", 1},
    {k64, "66 90",                         "xchg %ax,%ax (data16 nop)",        "2 nop fill r:- w:-", 2},
    {k64, "48 90",                         "rex.W nop",                        "2 nop fill r:- w:-", 2},
    {k64, "0f 1f 00",                      "nopl (%rax)",                      "3 nop fill (m4[ax]) r:ax w:-", 3},
    {k64, "0f 1f 40 00",                   "nopl 0x0(%rax)",                   "4 nop fill (m4[ax]) r:ax w:-", 4},
    {k64, "0f 1f 44 00 00",                "nopl 0x0(%rax,%rax,1)",            "5 nop fill (m4[ax+ax*1]) r:ax w:-", 5},
    {k64, "66 0f 1f 44 00 00",             "nopw 0x0(%rax,%rax,1)",            "6 nop fill (m2[ax+ax*1]) r:ax w:-", 6},
    {k64, "0f 1f 80 00 00 00 00",          "nopl 0x0(%rax)",                   "7 nop fill (m4[ax]) r:ax w:-", 7},
    {k64, "0f 1f 84 00 00 00 00 00",       "nopl 0x0(%rax,%rax,1)",            "8 nop fill (m4[ax+ax*1]) r:ax w:-", 8},
    {k64, "66 0f 1f 84 00 00 00 00 00",    "nopw 0x0(%rax,%rax,1)",            "9 nop fill (m2[ax+ax*1]) r:ax w:-", 9},
    {k64, "66 2e 0f 1f 84 00 00 00 00 00", "nopw %cs:0x0(%rax,%rax,1)",        "10 nop fill (m2[ax+ax*1]) r:ax,other w:-", 10},
    {k64, "66 66 2e 0f 1f 84 00 00 00 00 00", "data16 nopw %cs:0x0(%rax,%rax,1)", "11 nop fill (m2[ax+ax*1]) r:ax,other w:-", 11},
    {k64, "66 87 c0",                      "xchg %ax,%ax",                     "3 xchg fill (ax:2, ax:2) r:ax w:ax", 3},
    {k64, "48 87 c0",                      "xchg %rax,%rax",                   "3 xchg fill (ax:8, ax:8) r:ax w:ax", 3},
    {k64, "48 8d 76 00",                   "lea 0x0(%rsi),%rsi",               "4 lea fill (si:8, m8[si]) r:si w:si", 4},
    {k64, "48 8d b4 26 00 00 00 00",       "lea 0x0(%rsi,%riz,1),%rsi",        "8 lea fill (si:8, m8[si]) r:si,iz? w:si", 8},
    // A 32-bit write clears the upper half on x86-64: no fill.
    {k64, "8d 76 00",                      "lea 0x0(%rsi),%esi",               "3 lea (si:4, m4[si]) r:si w:si", 0},
    {k64, "8d 74 26 00",                   "lea 0x0(%rsi,%riz,1),%esi",        "4 lea (si:4, m4[si]) r:si,iz? w:si", 0},
    {k64, "89 f6",                         "mov %esi,%esi",                    "2 mov (si:4, si:4) r:si w:si", 0},
    {k64, "66 90 0f 1f 00 48 8d 76 00 c3", "xchg %ax,%ax; nopl (%rax); lea 0x0(%rsi),%rsi; ret", "2 nop fill r:- w:-; 3 nop fill (m4[ax]) r:ax w:-; 4 lea fill (si:8, m8[si]) r:si w:si; 1 other return r:sp w:sp", 9},
    {k64, "06",                            "(push %es: none on x86-64)",       "", 0},
    // Every part of a register is the full register, r8-r15 too.
    {k64, "40 b7 01",                      "mov $0x1,%dil",                    "3 mov (di:1, 0x1) r:- w:di", 0},
    {k64, "66 bf 01 00",                   "mov $0x1,%di",                     "4 mov (di:2, 0x1) r:- w:di", 0},
    {k64, "bf 01 00 00 00",                "mov $0x1,%edi",                    "5 mov (di:4, 0x1) r:- w:di", 0},
    {k64, "48 c7 c7 01 00 00 00",          "mov $0x1,%rdi",                    "7 mov (di:8, 0x1) r:- w:di", 0},
    {k64, "41 b0 01",                      "mov $0x1,%r8b",                    "3 mov (r8:1, 0x1) r:- w:r8", 0},
    {k64, "40 88 f8",                      "mov %dil,%al",                     "3 mov (ax:1, di:1) r:di w:ax", 0},
    {k64, "66 89 f8",                      "mov %di,%ax",                      "3 mov (ax:2, di:2) r:di w:ax", 0},
    {k64, "48 89 f8",                      "mov %rdi,%rax",                    "3 mov (ax:8, di:8) r:di w:ax", 0},
    {k64, "45 89 c1",                      "mov %r8d,%r9d",                    "3 mov (r9:4, r8:4) r:r8 w:r9", 0},
    {k64, "4d 8b 4d 00",                   "mov 0x0(%r13),%r9",                "4 mov (r9:8, m8[r13]) r:r13 w:r9", 0},
    {k64, "48 63 c7",                      "movslq %edi,%rax",                 "3 other (ax:8, di:4) r:di w:ax", 0},
    {k64, "40 88 7c 24 08",                "mov %dil,0x8(%rsp)",               "5 mov (m1[sp+0x8], di:1) r:di,sp w:-", 0},
    {k64, "8b 05 f0 ff ff ff",             "mov -0x10(%rip),%eax",             "6 mov (ax:4, m4[ip-0x10]) r:ip w:ax", 0},
    // Direct transfers: the target from the next instruction's address.
    {k64, "eb fe",                         "jmp (short, to itself)",           "2 jmp jump -> 0x401000 (0x401000) r:- w:-", 0},
    {k64, "e9 f0 ff ff ff",                "jmp (near, back)",                 "5 jmp jump -> 0x400ff5 (0x400ff5) r:- w:-", 0},
    {k64, "e8 f0 ff ff ff",                "call (back)",                      "5 other call -> 0x400ff5 (0x400ff5) r:sp,ip w:sp", 0},
    {k64, "0f 84 f0 ff ff ff",             "je (near, back)",                  "6 other jump conditional -> 0x400ff6 (0x400ff6) r:other w:-", 0},
    {k64, "77 f0",                         "ja (short, back)",                 "2 ja jump conditional -> 0x400ff2 (0x400ff2) r:other w:-", 0},
    {k64, "76 05",                         "jbe (short, forward)",             "2 jbe jump conditional -> 0x401007 (0x401007) r:other w:-", 0},
    {k64, "e3 f0",                         "jrcxz",                            "2 other jump conditional -> 0x400ff2 (0x400ff2) r:cx w:-", 0},
    // Indirect transfers: no target.
    {k64, "ff 24 c5 10 20 40 00",          "jmp *0x402010(,%rax,8) (a table)", "7 jmp jump indirect (m8[ax*8+0x402010]) r:ax w:-", 0},
    {k64, "ff e0",                         "jmp *%rax",                        "2 jmp jump indirect (ax:8) r:ax w:-", 0},
    {k64, "3e ff e0",                      "notrack jmp *%rax",                "3 jmp jump indirect (ax:8) r:ax w:-", 0},
    {k64, "ff 25 02 00 00 00",             "jmp *0x2(%rip) (a PLT entry)",     "6 jmp jump indirect (m8[ip+0x2]) r:ip w:-", 0},
    {k64, "c3",                            "ret",                              "1 other return r:sp w:sp", 0},
    {k64, "c2 08 00",                      "ret $0x8",                         "3 other return (0x8) r:sp w:sp", 0},
    {k64, "f3 c3",                         "repz ret",                         "2 other return r:sp w:sp", 0},
    {k64, "f4",                            "hlt",                              "1 hlt r:- w:-", 0},
    {k64, "48 0f 49 c7",                   "cmovns %rdi,%rax",                 "4 cmov (ax:8, di:8) r:ax?,di,other w:ax", 0},
};
// clang-format on

const char* name_of(Opcode op) {
  switch (op) {
    case Opcode::other: return "other";
    case Opcode::nop: return "nop";
    case Opcode::jbe: return "jbe";
    case Opcode::cmp: return "cmp";
    case Opcode::test: return "test";
    case Opcode::jmp: return "jmp";
    case Opcode::ja: return "ja";
    case Opcode::mov: return "mov";
    case Opcode::movabs: return "movabs";
    case Opcode::lea: return "lea";
    case Opcode::push: return "push";
    case Opcode::pop: return "pop";
    case Opcode::add: return "add";
    case Opcode::sub: return "sub";
    case Opcode::xor_: return "xor_";
    case Opcode::xchg: return "xchg";
    case Opcode::leave: return "leave";
    case Opcode::hlt: return "hlt";
    case Opcode::cmov: return "cmov";
  }
  return "?";
}

const char* name_of(Reg r) {
  static const char* const names[] = {"none", "ax", "bx",  "cx",  "dx",  "si",  "di",  "bp",  "sp", "r8",
                                      "r9",   "r10", "r11", "r12", "r13", "r14", "r15", "ip", "iz", "other"};
  auto i = static_cast<size_t>(r);
  return i < std::size(names) ? names[i] : "?";
}

std::string hex(uint64_t v) {
  std::ostringstream s;
  s << "0x" << std::hex << v;
  return s.str();
}

std::string hex(int64_t v) { return v < 0 ? "-" + hex(-static_cast<uint64_t>(v)) : hex(static_cast<uint64_t>(v)); }

std::string render(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::reg:
      return std::string(name_of(o.reg)) + ":" + std::to_string(o.size);
    case Operand::Kind::imm:
      return hex(o.imm);
    case Operand::Kind::mem: {
      std::string inside;
      if (o.base != Reg::none) inside = name_of(o.base);
      if (o.index != Reg::none)
        inside += (inside.empty() ? "" : "+") + std::string(name_of(o.index)) + "*" + std::to_string(o.scale);
      if (o.disp != 0 || inside.empty()) inside += (inside.empty() || o.disp < 0 ? "" : "+") + hex(o.disp);
      return "m" + std::to_string(o.size) + "[" + inside + "]";
    }
  }
  return "?";
}

// The registers in Reg's order, each once, or "-".
std::string render(std::vector<Reg> regs) {
  std::sort(regs.begin(), regs.end());
  regs.erase(std::unique(regs.begin(), regs.end()), regs.end());
  std::string out;
  for (Reg r : regs) out += (out.empty() ? "" : ",") + std::string(name_of(r));
  return out.empty() ? "-" : out;
}

std::string render(const Instruction& in) {
  std::string out = std::to_string(in.size) + " " + name_of(in.op);
  const std::pair<bool, const char*> flags[] = {{in.is_fill, "fill"},         {in.is_call, "call"},
                                                {in.is_jump, "jump"},         {in.is_conditional, "conditional"},
                                                {in.is_indirect, "indirect"}, {in.is_return, "return"}};
  for (const auto& [set, word] : flags)
    if (set) out += std::string(" ") + word;
  if (in.target) out += " -> " + hex(*in.target);
  if (!in.ops.empty()) {
    out += " (";
    for (size_t i = 0; i < in.ops.size(); ++i) out += (i ? ", " : "") + render(in.ops[i]);
    out += ")";
  }
  return out + " r:" + render(in.regs_read) + " w:" + render(in.regs_written);
}

std::string render(const std::vector<Instruction>& code) {
  std::string out;
  for (const auto& in : code) out += (out.empty() ? "" : "; ") + render(in);
  return out;
}

std::vector<uint8_t> bytes_of(const std::string& hex_bytes) {
  std::vector<uint8_t> out;
  std::istringstream in(hex_bytes);
  for (std::string byte; in >> byte;) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
  return out;
}

// The expected rendering with each "REG?" of a register list kept where the
// decoded list has that register and dropped where it has not.
std::string resolved(const std::string& expected, const std::string& actual) {
  std::istringstream want(expected), got(actual);
  std::vector<std::string> got_words;
  for (std::string w; got >> w;) got_words.push_back(w);
  std::string out;
  size_t i = 0;
  for (std::string w; want >> w; ++i) {
    if (w.find('?') != std::string::npos && w.rfind("r:", 0) == 0) {
      std::string have = i < got_words.size() ? "," + got_words[i].substr(2) + "," : "";
      std::string kept;
      std::istringstream regs(w.substr(2));
      for (std::string r; std::getline(regs, r, ',');) {
        bool optional = r.back() == '?';
        if (optional) r.pop_back();
        if (!optional || have.find("," + r + ",") != std::string::npos) kept += (kept.empty() ? "" : ",") + r;
      }
      w = "r:" + (kept.empty() ? "-" : kept);
    }
    out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

class DecoderCases : public testing::TestWithParam<DecoderCase> {};

TEST_P(DecoderCases, DecodeAsTheTableSays) {
  const DecoderCase& c = GetParam();
  const uint64_t at = c.arch == k32 ? kI386At : kX86_64At;
  const std::vector<uint8_t> bytes = bytes_of(c.bytes);
  const std::vector<Instruction> code = Decoder(c.arch).decode(bytes, at);
  const std::string actual = render(code);
  EXPECT_EQ(actual, resolved(c.decoded, actual)) << c.assembly;
  EXPECT_EQ(fill_end(code, at) - at, c.fill) << c.assembly;
  uint64_t next = at;
  for (const auto& in : code) {
    EXPECT_EQ(in.address, next) << "instructions follow one another";
    next = in.next();
  }
}

INSTANTIATE_TEST_SUITE_P(Bytes, DecoderCases, testing::ValuesIn(kCases), [](const auto& info) {
  std::string bytes = info.param.bytes;
  std::erase(bytes, ' ');
  return sample_test::test_name(std::string(to_string(info.param.arch)) + "_" + bytes);
});

}  // namespace
}  // namespace groundtruth
