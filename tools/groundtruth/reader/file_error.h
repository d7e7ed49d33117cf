// The one error of the tool's input: a file (the ELF file, its twin, or a
// tool's list) cannot be read as what it must be. what() is a single line,
// "FILE: PROBLEM", with both escaped and of bounded length (a name from the
// file can be megabytes long); the command line prints it after the verb.
#pragma once

#include <stdexcept>
#include <string>

#include "text.h"

namespace groundtruth {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& problem)
      : std::runtime_error(one_line(path, kEchoedFieldBytes) + ": " + one_line(problem, kEchoedProblemBytes)),
        file_(one_line(path, kEchoedFieldBytes)),
        problem_(one_line(problem, kEchoedProblemBytes)) {}

  // The file at fault and what is wrong with it, each as what() shows it.
  const std::string& file() const { return file_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string file_;
  std::string problem_;
};

}  // namespace groundtruth
