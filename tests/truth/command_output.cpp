/*
 * Runs shell commands through popen and offers helpers to quote arguments for them and cut their
 * output into lines.
 */
#include "command_output.h"

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace sample_test {

CommandOutput run_command(const std::string& command) {
  CommandOutput result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) result.out.append(buffer, n);
  int status = ::pclose(pipe);
  // A command killed by a signal keeps status -1, as does one that popen could not start.
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  // The text it's becomes 'it'\''s': close, escaped quote, reopen.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace sample_test
