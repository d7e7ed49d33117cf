// The one error a reader raises: the file (or its twin) cannot be read as a
// deliverable. what() is a single line that names the file and the problem.
#pragma once

#include <stdexcept>
#include <string>

#include "one_line.h"

namespace groundtruth {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& problem)
      : std::runtime_error(one_line(path + ": " + problem)) {}
};

}  // namespace groundtruth
