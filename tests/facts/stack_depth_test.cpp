// The stack depth the path walk finds before an instruction of small made-up
// i386 functions, built by the model's builder: where the stack moves with
// the frame pointer, where paths that meet bring different depths or frames,
// and where a loop brings a new depth back to code the walk has been through.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "code_queries.h"
#include "facts_builder.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

struct DepthCase {
  const char* name;
  std::vector<uint8_t> code;  // at 0x10
  uint64_t at;                // the instruction asked about
  std::optional<int64_t> depth;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

const DepthCase kDepthCases[] = {
    // push ebp; mov ebp,esp; push ebx; sub esp,0x14; lea esp,[ebp-4]; pop ebx; pop ebp; jmp $
    {"LeaFromTheFramePointer", {0x55, 0x89, 0xe5, 0x53, 0x83, 0xec, 0x14, 0x8d, 0x65, 0xfc, 0x5b, 0x5d, 0xeb, 0xfe},
     0x1c, 0},
    // The same, asked right after the lea: 8 bytes (ebp's and ebx's) still pushed.
    {"LeaLeavesWhatWasPushedAfterTheFrame",
     {0x55, 0x89, 0xe5, 0x53, 0x83, 0xec, 0x14, 0x8d, 0x65, 0xfc, 0x5b, 0x5d, 0xeb, 0xfe}, 0x1a, 8},
    // push eax; test eax,eax; je 0x16; push eax; 0x16: jmp $ — 4 or 8 bytes there.
    {"PathsMeetWithDifferentDepths", {0x50, 0x85, 0xc0, 0x74, 0x01, 0x50, 0xeb, 0xfe}, 0x16, std::nullopt},
    // push ebp; test; je 0x1a; push eax; mov ebp,esp; jmp 0x1c; 0x1a: mov ebp,esp;
    // 0x1c: mov esp,ebp; pop ebp; jmp $ — the frame pointer took the stack at 8 or at 4.
    {"PathsMeetWithDifferentFrames",
     {0x55, 0x85, 0xc0, 0x74, 0x05, 0x50, 0x89, 0xe5, 0xeb, 0x02, 0x89, 0xe5, 0x89, 0xec, 0x5d, 0xeb, 0xfe}, 0x1f,
     std::nullopt},
    // push eax; 0x11: test eax,eax; je 0x18; push eax; jmp 0x11; 0x18: jmp $ — each
    // turn of the loop pushes 4 more bytes, which the walk sees only when it
    // takes the loop's test again after its first pass.
    {"LoopBringsANewDepthBack", {0x50, 0x85, 0xc0, 0x74, 0x03, 0x50, 0xeb, 0xf9, 0xeb, 0xfe}, 0x18, std::nullopt},
    // Straight code as a yardstick: push ebp; push ebx; jmp $.
    {"StraightPushes", {0x55, 0x53, 0xeb, 0xfe}, 0x12, 8},
};

class StackDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(StackDepth, AtTheInstructionAskedAbout) {
  const DepthCase& c = GetParam();
  Found f;
  f.file.arch = Arch::i386;
  f.functions = {{SampleFunction::TailCallee, 0x10, 0x10 + c.code.size(), std::nullopt, synthetic_code(0x10, c.code)}};
  Facts facts = build_facts(f);
  const Function& fn = facts.functions().at(0);
  auto i = fn.instruction_at(c.at);
  ASSERT_TRUE(i.has_value());
  EXPECT_EQ(stack_depth(fn, *i), c.depth);
}

INSTANTIATE_TEST_SUITE_P(Code, StackDepth, testing::ValuesIn(kDepthCases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace groundtruth
