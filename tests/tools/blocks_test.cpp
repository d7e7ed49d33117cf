// Basic blocks of a small made-up function whose every rule shows: a table
// target in the middle of straight code, an ordinary call inside a block, a
// call of exit, a branch and a tail jump.
#include <gtest/gtest.h>

#include <sstream>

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

std::string text(const std::vector<BasicBlock>& blocks) {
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
  EXPECT_TRUE(f.gap_between(Piece{1}, Piece{}) != nullptr);
}

}  // namespace
}  // namespace groundtruth
