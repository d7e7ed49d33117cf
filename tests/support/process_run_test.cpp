// The process runner on small system programs: what it feeds and collects,
// and that its limits reach the program and end it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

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
  ProcessRun run = run_process({"/bin/sleep", "10"}, {.timeout = 200ms, .expect_limit = true});
  EXPECT_TRUE(run.timed_out);
  EXPECT_FALSE(run.exited);
  EXPECT_EQ(run.signal, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

// An endless writer with no line limit, on either stream: killed once the
// two together pass the byte limit, and only that much kept.
TEST(ProcessRun, KillsAProgramAtTheOutputLimit) {
  const RunOptions options{.max_output_bytes = 1 << 20, .expect_limit = true};
  ProcessRun out = run_process({"/usr/bin/yes"}, options);
  EXPECT_TRUE(out.output_cut);
  EXPECT_FALSE(out.timed_out);
  EXPECT_FALSE(out.exited);
  EXPECT_EQ(out.out.size(), std::size_t{1} << 20);
  ProcessRun err = run_process({"/bin/sh", "-c", "echo first; exec /usr/bin/yes >&2"}, options);
  EXPECT_TRUE(err.output_cut);
  EXPECT_EQ(err.out, "first\n");
  EXPECT_EQ(err.out.size() + err.err.size(), std::size_t{1} << 20);
  EXPECT_EQ(limit_hit(err, options), "wrote more than 1048576 bytes");
}

// Unless the test expects it, a run stopped at a limit fails the test, with
// the command and the limit in the message.
TEST(ProcessRun, ALimitHitUnexpectedlyFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(run_process({"/bin/sleep", "10"}, {.timeout = 200ms}),
                          "/bin/sleep 10: ran past its time limit of 200 ms; stopped");
  EXPECT_NONFATAL_FAILURE(run_process({"/usr/bin/yes"}, {.max_output_bytes = 4096}),
                          "/usr/bin/yes: wrote more than 4096 bytes; stopped");
}

// What the program started in the background ends with the run: a shell
// whose child holds the output open is stopped at the time limit, child and all.
TEST(ProcessRun, EndsWhatTheProgramLeftRunning) {
  ProcessRun run = run_process({"/bin/sh", "-c", "/bin/sleep 30 & echo $!; exit 0"},
                               {.timeout = 500ms, .expect_limit = true});
  EXPECT_TRUE(run.timed_out);
  ASSERT_EQ(run.lines.size(), 1u);
  const std::string stat = "/proc/" + run.lines[0] + "/stat";
  std::string state;
  for (int i = 0; i < 200; ++i) {  // a killed orphan is reaped by whoever adopted it
    std::ifstream in(stat);
    std::string pid, name;
    if (!(in >> pid >> name >> state) || state == "Z") break;
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(state.empty() || state == "Z") << "the shell's child still runs, state " << state;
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
