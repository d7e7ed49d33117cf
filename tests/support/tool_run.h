// Runs a command-line tool under a time limit and an address-space limit,
// so that a hang or an unbounded read shows as a failed run, not a stuck
// or swapping test.
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

namespace sample_test {

struct ToolRun {
  int exit_status = -1;  // -1 when the tool did not exit by itself
  int signal = 0;        // the signal that ended it, if any
  bool timed_out = false;
  std::string out;
  std::string err;
};

struct ToolLimits {
  std::chrono::milliseconds timeout = std::chrono::seconds(20);
  rlim_t address_space = rlim_t{1} << 30;  // bytes
};

ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args, const ToolLimits& limits = {});

}  // namespace sample_test
