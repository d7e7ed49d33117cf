/*
 * Finds one property's line in a check report and compares it with a pinned line, either whole or
 * by first finding without numbers, depending on the build.
 */
#include "wrong_case.h"

#include <sstream>

#include "recorded_build.h"

namespace sample_test {
namespace {

// With no "; " in the line, find gives npos and substr keeps it all.
std::string first_finding(const std::string& line) { return without_numbers(line.substr(0, line.find("; "))); }

}  // namespace

std::string line_of(const std::string& report, const std::string& property) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // The ": " stops a property from matching a longer name that it begins.
    if (line.rfind("ok   " + property + ": ", 0) == 0 || line.rfind("FAIL " + property + ": ", 0) == 0) return line;
  }
  return "";
}

testing::AssertionResult is_pinned_line(const std::string& expected, const std::string& line) {
  if (built_as_the_readme_records() ? line == expected : first_finding(line) == first_finding(expected)) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the line is\n  " << line << "\nnot the pinned\n  " << expected;
}

}  // namespace sample_test
