// The endless chain of each full deliverable runs in constant memory: under a
// 64 KiB stack it writes 100,000 trace lines and is still running, and its
// peak memory and stack are no larger at the last line than at the 1,000th.
// The same chain made of ordinary calls (a fixture) fails both ways.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "process_memory.h"
#include "run_deliverable.h"
#include "test_name.h"

namespace sample_test {
namespace {

constexpr rlim_t kSmallStack = 64 * 1024;
constexpr std::size_t kSettledLine = 1'000;  // the chain has long reached its fixed point
constexpr std::size_t kLines = 100'000;

struct ChainRun {
  ProcessRun run;
  rlim_t stack_limit_seen = 0;  // the soft stack limit the process actually had
  ProcessMemory settled, last;  // at kSettledLine and at kLines
};

ChainRun run_chain(const std::string& path, rlim_t stack_limit) {
  ChainRun chain;
  RunOptions options;
  options.max_lines = kLines;
  options.stack_limit = stack_limit;
  options.on_line = [&](std::size_t lines, pid_t pid) {
    if (lines == kSettledLine) {
      chain.settled = read_process_memory(pid);
      rlimit limit{};
      if (prlimit(pid, RLIMIT_STACK, nullptr, &limit) == 0) chain.stack_limit_seen = limit.rlim_cur;
    } else if (lines == kLines) {
      chain.last = read_process_memory(pid);
    }
  };
  options.input = "0 0";
  chain.run = run_process({path}, options);
  return chain;
}

std::string figures(const ProcessMemory& m) {
  return "peak " + std::to_string(m.peak_rss_kib) + " KiB, resident " + std::to_string(m.rss_kib) +
         " KiB, stack " + std::to_string(m.stack_kib) + " KiB";
}

testing::AssertionResult ran_flat(const ChainRun& chain) {
  const ProcessRun& run = chain.run;
  if (!run.still_running)
    return testing::AssertionFailure()
           << "stopped after " << run.lines.size() << " lines (signal " << run.signal << ", "
           << (run.exited ? "exit status " + std::to_string(run.exit_status) : "no exit") << ")";
  if (!chain.settled.complete() || !chain.last.complete())
    return testing::AssertionFailure() << "memory not read: at line " << kSettledLine << ": "
                                       << figures(chain.settled) << "; last: " << figures(chain.last);
  if (chain.last.peak_rss_kib > chain.settled.peak_rss_kib ||
      chain.last.stack_kib > chain.settled.stack_kib)
    return testing::AssertionFailure() << "memory grew: at line " << kSettledLine << ": "
                                       << figures(chain.settled) << "; at line " << kLines << ": "
                                       << figures(chain.last);
  return testing::AssertionSuccess() << figures(chain.last);
}

class EndlessChain : public testing::TestWithParam<Deliverable> {};

TEST_P(EndlessChain, RunsInConstantMemoryUnderA64KiBStack) {
  const ChainRun chain = run_chain(GetParam().path, kSmallStack);
  EXPECT_EQ(chain.stack_limit_seen, kSmallStack);
  EXPECT_TRUE(ran_flat(chain));
  ASSERT_EQ(chain.run.lines.size(), kLines);
  EXPECT_EQ(chain.run.lines.back(), "4369100");  // still the chain's fixed point
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EndlessChain, testing::ValuesIn(full_variant()),
                         [](const auto& info) { return test_name(info.param.name); });

// The checks can fail: a chain whose every turn is a call overflows the small
// stack, and under a large one it keeps running but its stack grows.
TEST(EndlessChainFixture, ChainOfCallsOverflowsTheSmallStack) {
  const ChainRun chain = run_chain(GROWING_STACK_CHAIN, kSmallStack);
  EXPECT_FALSE(ran_flat(chain));
  EXPECT_EQ(chain.run.signal, SIGSEGV);
  EXPECT_LT(chain.run.lines.size(), kLines);
}

TEST(EndlessChainFixture, ChainOfCallsGrowsItsStackUnderALargeOne) {
  const ChainRun chain = run_chain(GROWING_STACK_CHAIN, 256 * 1024 * 1024);
  EXPECT_FALSE(ran_flat(chain));
  EXPECT_TRUE(chain.run.still_running);
  EXPECT_GT(chain.last.stack_kib, chain.settled.stack_kib);
}

}  // namespace
}  // namespace sample_test
