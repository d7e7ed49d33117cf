// The one error a reader raises: a file cannot be read as what it must be.
// what() is a single line that names the file and the problem, both escaped
// and of bounded length (a name from the file can be megabytes long).
#pragma once

#include <stdexcept>
#include <string>

#include "text.h"

namespace groundtruth {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& problem)
      : std::runtime_error(one_line(path, kEchoedFieldBytes) + ": " + one_line(problem, kEchoedProblemBytes)) {}
};

}  // namespace groundtruth
