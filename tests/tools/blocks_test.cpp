// Basic blocks of a small made-up function whose every rule shows: a table
// target in the middle of straight code, an ordinary call inside a block, a
// call of exit, a branch and a tail jump.
#include <gtest/gtest.h>

#include <sstream>

#include "blocks.h"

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
  Facts f;
  Function fn{"SwitchStatement", "indirect.cpp", 0x10, 0x26, std::nullopt, {}};
  Instruction ret = insn(0x1e, 1);
  ret.is_return = true;
  fn.code = {insn(0x10, 3),       jump(0x13, 2, 0x1f, true), jump(0x15, 3, std::nullopt, false),
             insn(0x18, 2),       insn(0x1a, 2),             call(0x1c, 2, 0x200),
             ret,                 call(0x1f, 5, 0x300),      jump(0x24, 2, 0x100, false)};
  f.functions = {fn};
  f.jump_tables = {{"SwitchStatement", 0x15, 0x2000, 8, {0x18, 0x1a, 0x18}, ".rodata", std::nullopt}};
  f.transfers = {{0x1f, "SwitchStatement", "exit", TransferKind::exit_call, 0x300, false}};
  return f;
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
  EXPECT_EQ(text(basic_blocks(made_up())),
            "10-15: branch-taken 1f branch-not-taken 15\n"
            "15-18: switch-case 18 switch-case 1a\n"
            "18-1a: fall-through 1a\n"  // 0x1a starts a block only as a table target
            "1a-1f: return\n"           // the call at 0x1c does not end the block
            "1f-24:\n"                  // exit never returns
            "24-26: tail-jump 100\n");
}

TEST(FillAndData, FromTheGapsAndNumber) {
  std::vector<Gap> gaps = {{"main", "SwitchStatement", 0x0a, 0x10, 0x10, false},
                           {"DataInText", "number", 0x30, 0x60, 0x38, true},
                           {"a", "b", 0x70, 0x72, 0x70, false}};
  std::vector<FillRange> fill = fill_ranges(gaps);
  ASSERT_EQ(fill.size(), 4u);
  EXPECT_EQ(fill[1].kind, "nop");
  EXPECT_EQ(fill[1].end, 0x38u);
  EXPECT_EQ(fill[2].kind, "zero");
  EXPECT_EQ(fill[2].start, 0x38u);
  EXPECT_EQ(fill[3].kind, "other");
  Facts f;
  f.number = NumberTable{0x60, 20, {}};
  ASSERT_EQ(data_in_code(f).size(), 1u);
  EXPECT_EQ(data_in_code(f)[0].end, 0x74u);
}

}  // namespace
}  // namespace groundtruth
