// Runs an executable with a given standard input and collects its trace lines.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace sample_test {

struct ProgramRun {
  std::vector<std::string> lines;  // standard output, split at newlines
  bool exited = false;             // the process ended by itself
  int exit_status = -1;            // its status when it exited normally
  int signal = 0;                  // the signal that ended it, if any
  bool still_running = false;      // true when it was stopped after max_lines
};

struct RunOptions {
  std::size_t max_lines = 1000;
  std::chrono::milliseconds timeout = std::chrono::seconds(10);
  // Soft and hard stack limit of the program, in bytes; 0 keeps the inherited one.
  rlim_t stack_limit = 0;
  // Called after each line is read, with the count so far and the process id.
  // The process is not reaped yet, so /proc/<pid> is still its entry.
  std::function<void(std::size_t lines, pid_t pid)> on_line;
};

// Starts `path` with `input` on standard input. Reads standard output until the
// process ends or `max_lines` lines have arrived; in the second case it checks
// that the process is still alive, records that, and kills it. A process that
// neither ends nor writes for `timeout` is killed and reported as not exited.
ProgramRun run_program(const std::string& path, const std::string& input, const RunOptions& options);

inline ProgramRun run_program(const std::string& path, const std::string& input,
                              std::size_t max_lines = 1000,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  return run_program(path, input, RunOptions{.max_lines = max_lines, .timeout = timeout});
}

}  // namespace sample_test
