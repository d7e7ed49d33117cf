// A command line a verb cannot run: what() is "PROBLEM; usage: USAGE", one
// line with the problem escaped, which main prints after the verb's name.
#pragma once

#include <stdexcept>
#include <string>

#include "text.h"

namespace groundtruth {

class UsageError : public std::runtime_error {
 public:
  UsageError(const std::string& problem, const std::string& usage)
      : std::runtime_error(one_line(problem, kEchoedProblemBytes) + "; usage: " + usage) {}
};

}  // namespace groundtruth
