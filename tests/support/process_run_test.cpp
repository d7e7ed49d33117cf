// The process runner on small system programs: what it feeds and collects,
// and that its limits reach the program and end it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "process_run.h"

namespace sample_test {
namespace {

using namespace std::chrono_literals;

// The soft limit that /proc/self/limits states for `name` in a run of cat.
std::string stated_limit(const std::string& name, const RunOptions& options) {
  ProcessRun run = run_process({"/bin/cat", "/proc/self/limits"}, options);
  for (const std::string& line : run.lines) {
    if (line.rfind(name, 0) != 0) continue;
    std::istringstream fields(line.substr(name.size()));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return "";
}

TEST(ProcessRun, FeedsStandardInputAndSplitsTheOutput) {
  ProcessRun run = run_process({"/bin/cat"}, {.input = "126 -39\nlast"});
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "126 -39\nlast");
  EXPECT_EQ(run.lines, (std::vector<std::string>{"126 -39", "last"}));
  EXPECT_EQ(run.err, "");
}

TEST(ProcessRun, KeepsStandardErrorApart) {
  ProcessRun run = run_process({"/bin/ls", "/nonexistent/file"});
  EXPECT_TRUE(run.exited);
  EXPECT_NE(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("/nonexistent/file"), std::string::npos) << run.err;
}

TEST(ProcessRun, KillsAProgramAtTheTimeLimit) {
  auto started = std::chrono::steady_clock::now();
  ProcessRun run = run_process({"/bin/sleep", "10"}, {.timeout = 200ms});
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(ProcessRun, StopsAnEndlessWriterAfterMaxLines) {
  std::size_t calls = 0;
  ProcessRun run = run_process({"/usr/bin/yes"}, {.max_lines = 5, .on_line = [&](std::size_t lines, pid_t pid) {
                                                    EXPECT_EQ(lines, ++calls);
                                                    EXPECT_TRUE(std::ifstream("/proc/" + std::to_string(pid) + "/status"));
                                                  }});
  EXPECT_TRUE(run.still_running);
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.lines, std::vector<std::string>(5, "y"));
  EXPECT_EQ(calls, 5u);
}

TEST(ProcessRun, SetsTheAddressSpaceAndStackLimits) {
  EXPECT_EQ(stated_limit("Max address space", {.address_space = rlim_t{64} << 20}), "67108864");
  EXPECT_EQ(stated_limit("Max stack size", {.stack_limit = 64 * 1024}), "65536");
  EXPECT_EQ(stated_limit("Max address space", {}), std::to_string(RunOptions{}.address_space));
}

TEST(ProcessRun, AProgramThatCannotStartIsAnError) {
  EXPECT_THROW(run_process({"/nonexistent/program"}), std::system_error);
  EXPECT_THROW(run_process({}), std::system_error);
}

}  // namespace
}  // namespace sample_test
