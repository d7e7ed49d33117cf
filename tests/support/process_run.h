// Runs a program without a shell, from an argument vector, under a time limit,
// a limit on the bytes it writes and an address-space limit, so that a hang,
// an endless writer or an unbounded read shows as a failed run, not a stuck,
// swapping or disk-filling test. It feeds the program its standard input,
// collects standard output (whole and split into lines) and standard error,
// and can stop it after a number of lines, for programs that never end.
//
// The program runs in a process group of its own, and a run that is stopped
// ends the whole group: a shell's children do not outlive it. A run that hits
// its time or output limit fails the current test with a line that names the
// program and the limit, unless the options say the test expects it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace sample_test {

struct RunOptions {
  std::string input = {};  // standard input, closed after it
  // The whole run; a program still running then is killed and timed_out set.
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  // Standard output and standard error together; a program that writes more
  // is killed and output_cut set. Only the first max_output_bytes are kept.
  std::size_t max_output_bytes = std::size_t{16} << 20;
  // A test that provokes the time or output limit says so; otherwise hitting
  // either one is a test failure as well as a flag in the result.
  bool expect_limit = false;
  rlim_t address_space = rlim_t{1} << 30;  // bytes; soft and hard limit
  rlim_t stack_limit = 0;                  // bytes; 0 keeps the inherited one
  // Reading stops after this many lines of standard output; a program still
  // running then is killed and still_running set.
  std::size_t max_lines = std::numeric_limits<std::size_t>::max();
  // Called after each line is read, with the count so far and the process id.
  // The process is not reaped yet, so /proc/<pid> is still its entry.
  std::function<void(std::size_t lines, pid_t pid)> on_line = {};
};

struct ProcessRun {
  bool exited = false;         // the process ended by itself with exit_status
  int exit_status = -1;        // -1 when it did not exit by itself
  int signal = 0;              // the signal that ended it, unless this runner killed it
  bool timed_out = false;      // killed at the time limit
  bool still_running = false;  // killed after max_lines lines, while it still ran
  bool output_cut = false;     // killed when its output passed max_output_bytes
  std::string out;                 // standard output as read
  std::vector<std::string> lines;  // its first max_lines lines, without newlines
  std::string err;                 // standard error as read
};

// argv[0] is the program's path (no search of PATH). Throws
// std::system_error when the program cannot be started at all.
ProcessRun run_process(const std::vector<std::string>& argv, const RunOptions& options = {});

std::vector<std::string> split_lines(const std::string& text);

// "ran past its time limit of 20000 ms", "wrote more than 16777216 bytes", or
// "" for a run that hit neither limit.
std::string limit_hit(const ProcessRun& run, const RunOptions& options);

}  // namespace sample_test
