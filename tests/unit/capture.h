// Captures the trace lines that a call of the program's functions writes to
// standard output. The call runs in a child process, its output into a pipe,
// under a time and a size limit: a fault that starts the endless chain, or a
// loop, fails its test within seconds instead of writing until the disk or
// the suite's time runs out.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sample_test {

using Lines = std::vector<std::string>;

// The unit tests' calls write a few lines each, at once.
constexpr std::size_t kMaxTraceBytes = std::size_t{1} << 20;
constexpr std::chrono::seconds kTraceLimit{10};

template <typename Call>
std::pair<int, Lines> traced(Call call) {
  std::fflush(stdout);
  int out[2], result[2];
  if (pipe(out) != 0 || pipe(result) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {0, {}};
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    close(result[0]);
    dup2(out[1], STDOUT_FILENO);
    int value = call();
    std::fflush(stdout);
    (void)!write(result[1], &value, sizeof value);
    _exit(0);
  }
  close(out[1]);
  close(result[1]);
  std::string text;
  std::string stopped;
  const auto deadline = std::chrono::steady_clock::now() + kTraceLimit;
  for (char buffer[4096];;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{out[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      stopped = "ran past its time limit of " + std::to_string(kTraceLimit.count()) + " s";
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxTraceBytes) {
      stopped = "wrote more than " + std::to_string(kMaxTraceBytes) + " bytes";
      break;
    }
  }
  if (!stopped.empty()) kill(pid, SIGKILL);
  int value = 0;
  const bool returned = stopped.empty() && read(result[0], &value, sizeof value) == sizeof value;
  close(out[0]);
  close(result[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!stopped.empty()) {
    ADD_FAILURE() << "the call " << stopped << "; stopped";
  } else if (!returned || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "the call did not return: "
                  << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                          : "exit status " + std::to_string(WEXITSTATUS(status)));
  }
  std::istringstream in(text);
  Lines lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return {value, lines};
}

// For a call that must end the process: in the death test's child, its
// trace goes nowhere (only the exit status is compared) and an alarm ends a
// call that loops, so that the death test cannot wait for ever.
inline void bounded_for_exit() {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
  alarm(static_cast<unsigned>(kTraceLimit.count()));
}

}  // namespace sample_test
