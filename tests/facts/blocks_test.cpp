// Basic blocks of a small made-up function whose every rule shows: a table
// target in the middle of straight code, an ordinary call inside a block, a
// call of exit, a branch and a tail jump.
#include <gtest/gtest.h>

#include <sstream>

#include "decoder.h"
#include "facts_builder.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

Instruction insn(uint64_t at, unsigned size) { return Instruction{at, size}; }

Instruction jump(uint64_t at, unsigned size, std::optional<uint64_t> target, bool conditional) {
  Instruction in = insn(at, size);
  in.op = conditional ? Opcode::ja : Opcode::jmp;
  in.is_jump = true;
  in.is_conditional = conditional;
  in.is_indirect = !target;
  in.target = target;
  return in;
}

Instruction call(uint64_t at, unsigned size, uint64_t target) {
  Instruction in = insn(at, size);
  in.is_call = true;
  in.target = target;
  return in;
}

Facts made_up() {
  Found f;
  Instruction ret = insn(0x1e, 1);
  ret.is_return = true;
  f.functions = {{SampleFunction::SwitchStatement, 0x10, 0x26, std::nullopt,
                  {insn(0x10, 3), jump(0x13, 2, 0x1f, true), jump(0x15, 3, std::nullopt, false), insn(0x18, 2),
                   insn(0x1a, 2), call(0x1c, 2, 0x200), ret, call(0x1f, 5, 0x300), jump(0x24, 2, 0x100, false)}}};
  JumpTable table;
  table.dispatch = 0x15;
  table.address = 0x2000;
  table.entry_size = 8;
  table.targets = {0x18, 0x1a, 0x18};
  f.jump_tables = {table};
  f.library_functions = {{0x300, "exit"}};
  return build_facts(f);
}

// Every function's blocks, or one function's.
template <typename Blocks>
std::string text(const Blocks& blocks) {
  std::ostringstream out;
  out << std::hex;
  for (const auto& b : blocks) {
    out << b.start << "-" << b.end << ":";
    for (const auto& e : b.successors) {
      out << " " << to_string(e.kind);
      if (e.to) out << " " << *e.to;
    }
    out << "\n";
  }
  return out.str();
}

TEST(BasicBlocks, FollowEveryRule) {
  Facts f = made_up();
  ASSERT_EQ(f.functions().size(), 1u);
  EXPECT_EQ(text(f.functions()[0].blocks),
            "10-15: branch-taken 1f branch-not-taken 15\n"
            "15-18: switch-case 18 switch-case 1a\n"
            "18-1a: fall-through 1a\n"  // 0x1a starts a block only as a table target
            "1a-1f: return\n"           // the call at 0x1c does not end the block
            "1f-24:\n"                  // exit never returns
            "24-26: tail-jump 100\n");
  EXPECT_EQ(text(f.blocks()), text(f.functions()[0].blocks));
}

// Each instruction after which execution cannot go on ends its block with
// no successor, though more code follows it: as decoded, in both modes.
TEST(BasicBlocks, EndWhereExecutionCannotGoOn) {
  struct Stop {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Stop stops[] = {{"ud2", {0x0f, 0x0b}}, {"hlt", {0xf4}}, {"int3", {0xcc}}, {"int1", {0xf1}}};
  for (Arch arch : {Arch::i386, Arch::x86_64}) {
    for (const Stop& stop : stops) {
      SCOPED_TRACE(stop.name);
      // push ebp; STOP; pop ebp; ret
      std::vector<uint8_t> bytes = {0x55};
      bytes.insert(bytes.end(), stop.bytes.begin(), stop.bytes.end());
      bytes.insert(bytes.end(), {0x5d, 0xc3});
      Found f;
      auto code = Decoder(arch).decode(bytes, 0x10);
      ASSERT_EQ(code.size(), 4u);
      EXPECT_TRUE(code[1].stops);
      EXPECT_FALSE(code[0].stops || code[2].stops || code[3].stops);
      f.functions = {{SampleFunction::TailCallee, 0x10, 0x10 + bytes.size(), std::nullopt, code}};
      std::ostringstream want;
      want << std::hex << "10-" << code[2].address << ":\n" << code[2].address << "-" << 0x10 + bytes.size() << ": return\n";
      EXPECT_EQ(text(build_facts(f).functions()[0].blocks), want.str());
    }
  }
}

// A call is a call site wherever it goes: a function's call of its own start
// is a call of it, of its own middle a call into the middle of it.
TEST(Transfers, CallsOfTheFunctionItselfAreTransfers) {
  Found f;
  Instruction ret = insn(0x1e, 1);
  ret.is_return = true;
  f.functions = {{SampleFunction::TailCallee, 0x10, 0x1f, std::nullopt,
                  {insn(0x10, 3), call(0x13, 5, 0x10), call(0x18, 5, 0x13), jump(0x1d, 1, 0x10, false), ret}}};
  Facts facts = build_facts(f);
  ASSERT_EQ(facts.transfers().size(), 2u);  // the jump back to the start is a branch of its own code
  EXPECT_EQ(facts.transfers()[0].kind, TransferKind::call);
  EXPECT_EQ(facts.transfers()[0].to, FunctionId{0});
  EXPECT_EQ(facts.transfers()[1].kind, TransferKind::into_function);
}

// Every target that lands in the program's pieces must start an instruction
// there: a branch into the middle of one, a call into fill or `number`, a
// table entry into an instruction.
TEST(Targets, EachOneThatStartsNoInstructionIsNamed) {
  Found f = synthetic_found();
  Facts sound = build_facts(f);
  EXPECT_EQ(sound.misplaced_targets(), std::vector<std::string>{});
  EXPECT_GT(sound.targets_in_program(), 0u);
  // main's call of SwitchStatement (0x1001; its text keeps the decoded
  // target) sent to 0x1011, inside its first instruction; its jump to NonReturnCall1 (0x100c) into the fill at 0x100e;
  // SwitchStatement's table entry 1 to 0x1028, inside its call at 0x1027;
  // its call into NonReturnCall1 (0x1027) into number.
  f.functions[0].code[1].target = 0x1011;
  f.functions[0].code[4].target = 0x100e;
  f.jump_tables[0].targets[1] = 0x1028;
  f.functions[1].code[6].target = 0x1054;
  Facts wrong = build_facts(f);
  EXPECT_EQ(wrong.misplaced_targets(),
            (std::vector<std::string>{
                "main's call 0x1010 at 0x1001 goes to 0x1011, inside SwitchStatement's instruction at 0x1010 (mov eax, dword ptr [esp + 4])",
                "main's jmp 0x1040 at 0x100c goes to 0x100e, into the bytes between the program's pieces at 0x100e-0x1010",
                "SwitchStatement's call 0x1041 at 0x1027 goes to 0x1054, into number",
                "entry 1 of the table at 0x2000 that SwitchStatement's jump at 0x1019 dispatches through goes to 0x1028, "
                "inside SwitchStatement's instruction at 0x1027 (call 0x1041)",
            }));
}

// A call out of the program must reach code whose start the file itself
// places (its own symbols, its PLT, its call-frame entries): printf's PLT
// entry (0x3010) is one, the byte after it none, unless a call-frame entry
// starts there.
TEST(Targets, CallsOutOfTheProgramReachAnEntryOrAFunctionStart) {
  Found f = synthetic_found();
  f.functions[2].code[0].target = 0x3011;
  EXPECT_EQ(build_facts(f).misplaced_targets(),
            std::vector<std::string>{"VariableNumberArgs's call 0x3010 at 0x1030 goes to 0x3011, outside the program, "
                                     "where no C library entry or function starts"});
  f.frame_entries.push_back({0x3011, 0x3018});
  EXPECT_EQ(build_facts(f).misplaced_targets(), std::vector<std::string>{});
}

// The fill follows from each gap: no-operation bytes up to where the fill
// ends, then zeros or anything else; each gap between the pieces around it.
TEST(FillAndData, FromTheGaps) {
  Found found;
  found.functions = {{SampleFunction::main, 0x00, 0x0a, std::nullopt, {}},
                     {SampleFunction::SwitchStatement, 0x10, 0x30, std::nullopt, {}},
                     {SampleFunction::TailCaller, 0x74, 0x80, std::nullopt, {}}};
  found.number = NumberTable{0x60, 20, {}};
  found.gaps = {gap_between(0x0a, 0x10, 0x10, false), gap_between(0x30, 0x60, 0x38, true),
                gap_between(0x72, 0x74, 0x72, false)};
  Facts f = build_facts(found);
  std::ostringstream fill;
  fill << std::hex;
  for (const auto& r : f.fill()) fill << r.start << "-" << r.end << " " << to_string(r.kind) << "\n";
  // The third gap starts where no piece ends: it lies between nothing.
  EXPECT_EQ(fill.str(), "a-10 nop\n30-38 nop\n38-60 zero\n");
  ASSERT_EQ(f.gaps().size(), 2u);
  EXPECT_EQ(f.label(f.gaps()[1].after), "SwitchStatement");
  EXPECT_EQ(f.label(f.gaps()[1].before), "number");
  EXPECT_TRUE(f.gap_between(Piece{FunctionId{1}}, Piece{}) != nullptr);
}

}  // namespace
}  // namespace groundtruth
