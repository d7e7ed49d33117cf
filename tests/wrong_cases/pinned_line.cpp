#include "pinned_line.h"

#include <sstream>

#include "recorded_build.h"

namespace sample_test {
namespace {

// "FAIL property: " of a line, or the whole of a line that has no ": ".
std::string verdict_of(const std::string& line) { return line.substr(0, line.find(": ") + 2); }

}  // namespace

std::string line_of(const std::string& report, const std::string& property) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("ok   " + property + ": ", 0) == 0 || line.rfind("FAIL " + property + ": ", 0) == 0) return line;
  }
  return "";
}

testing::AssertionResult is_pinned_line(const std::string& expected, const std::string& line) {
  if (built_as_the_readme_records() ? line == expected : verdict_of(line) == verdict_of(expected)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the line is\n  " << line << "\nnot the pinned\n  " << expected;
}

}  // namespace sample_test
