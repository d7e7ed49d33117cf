// The properties every deliverable promises, each checked against the facts
// read from the file. One table: property name, which deliverables it
// applies to, and the predicate.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check_result.h"
#include "facts.h"

namespace groundtruth {

struct Property {
  std::string name;
  std::function<bool(const Facts&)> applies;
  std::function<CheckResult(const Facts&)> check;
};

const std::vector<Property>& properties();

struct CheckLine {
  std::string property;
  CheckResult result;
};

// The properties that apply to the file, in table order.
std::vector<CheckLine> check_all(const Facts& facts);

// "ok   name: found" or "FAIL name: found".
std::string format_line(const CheckLine& line);

}  // namespace groundtruth
