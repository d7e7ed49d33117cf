// The one row shape of a wrong case of `groundtruth check`: the property it
// must fail, how the fault is made (a build of the sample with one wrong
// setting, tests/fixtures; a fault put into what the reader found,
// tests/checks; an edited copy of a deliverable, tests/hostile), and the
// whole line the check must then print for that property. Each kind's table
// holds these columns beside what it needs to make its fault.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sample_test {

enum class Made { by_build_setting, by_reading_fault, by_file_edit };

struct WrongCase {
  std::string name;
  std::string property;
  Made made;
  std::string fails_with;  // the whole "FAIL property: ..." line
};

// Whether `line` is the pinned `expected` line. The lines were taken from the
// build README.md records and are compared whole there. Another toolchain's
// build lays out and compiles the code otherwise (measured with clang: other
// instructions quoted, other sections, other findings first), so there the
// line must only be the same verdict: FAIL of the same property.
testing::AssertionResult is_pinned_line(const std::string& expected, const std::string& line);

// The line of `property` in a check report ("ok   property: ..." or
// "FAIL property: ..."), or "" when the report has none.
std::string line_of(const std::string& report, const std::string& property);

}  // namespace sample_test
