// How a wrong case's pinned line is compared with the line the check
// printed, and that line found in a check report.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sample_test {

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
