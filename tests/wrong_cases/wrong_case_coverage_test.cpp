// The tables of wrong cases themselves. Every property that `groundtruth
// check` reports has a table, in the check table's order, that holds only
// rows of that property, so that every way the property can fail is in one
// place; and a row that must make it FAIL, so that a property whose check
// could pass on anything does not go without a case that shows it failing.
// A property that a row names only as one that may also fail is not
// covered by it. The programs that make each kind of fault run the rows;
// this one reads the tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "check_table.h"
#include "wrong_cases.h"

namespace sample_test {
namespace {

TEST(WrongCases, EveryPropertyHasATableInTheCheckTablesOrder) {
  std::vector<std::string> checked;
  for (const auto& property : groundtruth::properties()) checked.push_back(property.name);
  std::vector<std::string> tables;
  for (const PropertyTable& table : property_tables()) tables.push_back(table.property);
  EXPECT_EQ(tables, checked);
}

TEST(WrongCases, EachTableHoldsRowsOfItsOwnProperty) {
  for (const PropertyTable& table : property_tables()) {
    for (const WrongCase& c : table.rows) {
      EXPECT_EQ(c.property, table.property) << c.name << " is in the table of " << table.property;
    }
  }
}

TEST(WrongCases, EveryPropertyHasOneThatMustFailIt) {
  std::set<std::string> covered;
  for (const WrongCase& c : wrong_cases()) covered.insert(c.property);
  for (const auto& property : groundtruth::properties()) {
    EXPECT_TRUE(covered.contains(property.name))
        << property.name << ": no wrong setting, reader fault or wrong file must make it FAIL";
  }
}

// A pinned line of another property, or an ok line, would let a row pass
// while its own property says nothing of the fault; so would a line for a
// stripped fixture checked alone.
TEST(WrongCases, EachPinsAFailLineOfItsOwnProperty) {
  for (const WrongCase& c : wrong_cases()) {
    const std::string verdict = "FAIL " + c.property + ": ";
    EXPECT_TRUE(c.fails_with.starts_with(verdict)) << c.name << ": " << c.fails_with;
    if (const auto* setting = std::get_if<BuildSetting>(&c.made); setting && !setting->fails_alone_with.empty()) {
      EXPECT_TRUE(setting->fails_alone_with.starts_with(verdict)) << c.name << ": " << setting->fails_alone_with;
    }
  }
}

// Each kind's program names its tests by the rows' names, and writes the
// whole outputs of a row under its name (whole_output.h).
TEST(WrongCases, NamesAreUnique) {
  std::set<std::string> names;
  for (const WrongCase& c : wrong_cases()) EXPECT_TRUE(names.insert(c.name).second) << c.name << " is used twice";
}

}  // namespace
}  // namespace sample_test
