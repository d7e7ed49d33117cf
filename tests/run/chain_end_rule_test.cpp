// The README's rule for which second sums S2 end the hard chain, held
// against the built program: each S2 is reached through inputs "x y", and
// the program must end within a few chain turns exactly when the rule says
// so, and otherwise still be writing after many more lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "deliverables.h"
#include "run_deliverable.h"

namespace sample_test {
namespace {

// The rule as the README states it, on t = S2 - 1 wrapped to 32 bits.
bool rule_says_it_ends(int32_t s2) {
  int32_t t = static_cast<int32_t>(static_cast<uint32_t>(s2) - 1u);
  if (t < 11) return static_cast<int32_t>(static_cast<uint32_t>(t | 0x4000) * 10u) < 30;
  uint32_t low = static_cast<uint32_t>(t) & 0xFFFF;
  return low == 0 || low == 1 || low == 2 || low == 6554 || low == 39322;
}

// main's second sum for inputs x and y, in the 32-bit wrapping arithmetic of the source.
uint32_t second_sum(uint32_t x, int32_t y) {
  uint32_t uy = static_cast<uint32_t>(y);
  uint32_t s1 = x + (x + 1) + uy + static_cast<uint32_t>(y / 5) + uy * 5;
  return s1 * 3 + static_cast<uint32_t>(y / 4) + (s1 + uy);
}

// Inputs that make S2: S2 grows by 8 with x, so a y in 0..7 sets S2 mod 8.
std::string input_for(int32_t s2) {
  for (int32_t y = 0; y < 64; ++y) {
    uint32_t diff = static_cast<uint32_t>(s2) - second_sum(0, y);
    if (diff % 8 != 0) continue;
    uint32_t x = diff / 8;
    EXPECT_EQ(second_sum(x, y), static_cast<uint32_t>(s2));
    return std::to_string(static_cast<int32_t>(x)) + " " + std::to_string(y) + "\n";
  }
  ADD_FAILURE() << "no input reaches S2 = " << s2;
  return "";
}

std::vector<int32_t> second_sums() {
  std::vector<int32_t> out;
  for (int32_t s = -20; s <= 200; ++s) out.push_back(s);
  // The edges of the ranges the README names, and the 16-bit values from
  // S2 - 1 = 11 up, near 0x10000 and 0x7fff0000.
  for (int64_t s : {-2147483648LL, -2147483647LL, -214761472LL, -214761471LL, -214761470LL, 6554LL, 6555LL,
                    6556LL, 39322LL, 39323LL, 39324LL, 65536LL, 65537LL, 65538LL, 65539LL, 65540LL,
                    65536LL + 6555, 65536LL + 39323, 2147418113LL, 2147418114LL, 2147483647LL}) {
    out.push_back(static_cast<int32_t>(s));
  }
  return out;
}

// Any full-variant build runs the same chain; the smallest one is enough.
const Pick kProgram{.processor = Processor::i386, .linking = Linking::dynamically, .reduced = false};

TEST(HardChain, EndsExactlyForTheSecondSumsTheReadmeNames) {
  // Before the chain the program writes 9 lines; an ending chain takes at
  // most three turns, one line each, and an endless one writes on.
  const std::size_t kLines = 400;
  int ended = 0;
  for (int32_t s2 : second_sums()) {
    std::string input = input_for(s2);
    ProcessRun run = run_deliverable(deliverable(kProgram).path, input, kLines);
    bool ends = rule_says_it_ends(s2);
    ended += ends;
    EXPECT_EQ(run.exited, ends) << "S2 = " << s2 << " from input " << input << " after " << run.lines.size()
                                << " lines";
    if (!ends) EXPECT_TRUE(run.still_running) << "S2 = " << s2;
    if (ends) EXPECT_LT(run.lines.size(), 20u) << "S2 = " << s2;
  }
  // Both outcomes occur in the range, so neither half of the rule is idle.
  EXPECT_GT(ended, 10);
  EXPECT_LT(ended, static_cast<int>(second_sums().size()) - 10);
}

}  // namespace
}  // namespace sample_test
