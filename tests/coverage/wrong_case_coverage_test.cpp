// Every property that `groundtruth check` reports must have a wrong case
// that makes it FAIL: a build of the sample with one wrong setting
// (tests/fixtures), a fault put into what the reader found (tests/checks)
// or a changed copy of a deliverable (tests/hostile). Those programs run
// the cases; this one reads their tables, so that a property whose check
// could pass on anything does not go without a case that shows it failing.
// A property that a case names only as one that may also fail is not
// covered by it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "check_table.h"
#include "reader_faults.h"
#include "wrong_files.h"
#include "wrong_setting.h"

namespace sample_test {
namespace {

// The properties that some wrong case must make FAIL.
std::set<std::string> failed_by_a_case() {
  std::set<std::string> properties;
  for (const auto& c : wrong_settings()) properties.insert(c.property);
  for (const auto& c : reader_faults()) properties.insert(c.property);
  for (const auto& c : wrong_files()) properties.insert(c.property);
  return properties;
}

TEST(WrongCases, EveryPropertyHasOneThatMustFailIt) {
  const std::set<std::string> covered = failed_by_a_case();
  for (const auto& property : groundtruth::properties()) {
    EXPECT_TRUE(covered.contains(property.name))
        << property.name << ": no wrong setting, reader fault or wrong file must make it FAIL";
  }
}

}  // namespace
}  // namespace sample_test
