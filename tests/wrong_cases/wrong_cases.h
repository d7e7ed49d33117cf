// Every wrong case of `groundtruth check`: each property's table
// (property_tables.h), in the check table's order. Each program that makes
// faults of one kind runs the rows of that kind from every table.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "wrong_case.h"

namespace sample_test {

struct PropertyTable {
  std::string property;
  std::vector<WrongCase> rows;
};

// The tables, one a property, in the check table's order.
const std::vector<PropertyTable>& property_tables();

// Every row of every table, in that order.
const std::vector<WrongCase>& wrong_cases();

// The rows whose fault is made the `How` way (BuildSetting, ReadingFault,
// FileEdit), in that order.
template <typename How>
std::vector<WrongCase> wrong_cases_made_by() {
  std::vector<WrongCase> out;
  for (const WrongCase& c : wrong_cases()) {
    if (std::holds_alternative<How>(c.made)) out.push_back(c);
  }
  return out;
}

}  // namespace sample_test
