// Every property that `groundtruth check` reports must have a wrong case
// that makes it FAIL: a build of the sample with one wrong setting
// (tests/fixtures), a fault put into what the reader found (tests/checks)
// or a changed copy of a deliverable (tests/hostile). Those programs run
// the cases; this one reads their tables, so that a property whose check
// could pass on anything does not go without a case that shows it failing.
// A property that a case names only as one that may also fail is not
// covered by it. The three tables share one row shape (wrong_case.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "check_table.h"
#include "reader_faults.h"
#include "wrong_case.h"
#include "wrong_files.h"
#include "wrong_setting.h"

namespace sample_test {
namespace {

// Every wrong case of the three kinds, in the one row shape they share.
std::vector<WrongCase> all_wrong_cases() {
  std::vector<WrongCase> cases;
  for (const auto& c : wrong_settings()) cases.push_back(c.wrong_case());
  for (const auto& c : reader_faults()) cases.push_back(c.wrong_case());
  for (const auto& c : wrong_files()) cases.push_back(c.wrong_case());
  return cases;
}

TEST(WrongCases, EveryPropertyHasOneThatMustFailIt) {
  std::set<std::string> covered;
  for (const WrongCase& c : all_wrong_cases()) covered.insert(c.property);
  for (const auto& property : groundtruth::properties()) {
    EXPECT_TRUE(covered.contains(property.name))
        << property.name << ": no wrong setting, reader fault or wrong file must make it FAIL";
  }
}

// A pinned line of another property, or an ok line, would let a row pass
// while its own property says nothing of the fault.
TEST(WrongCases, EachPinsAFailLineOfItsOwnProperty) {
  for (const WrongCase& c : all_wrong_cases()) {
    EXPECT_TRUE(c.fails_with.starts_with("FAIL " + c.property + ": ")) << c.name << ": " << c.fails_with;
  }
}

}  // namespace
}  // namespace sample_test
