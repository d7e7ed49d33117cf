// Runs a shell command and returns what it wrote to standard output.
#pragma once

#include <string>
#include <vector>

namespace sample_test {

struct CommandOutput {
  std::string out;
  int status = -1;  // exit status, or -1 when it did not exit normally
};

CommandOutput run_command(const std::string& command);

// Quotes one argument for /bin/sh.
std::string shell_quoted(const std::string& text);

std::vector<std::string> split_lines(const std::string& text);

}  // namespace sample_test
