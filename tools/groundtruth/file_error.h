// The one error a reader raises: the file (or its twin) cannot be read as a
// deliverable. what() is a single line that names the file and the problem.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace groundtruth {

class FileError : public std::runtime_error {
 public:
  FileError(const std::string& path, const std::string& problem)
      : std::runtime_error(one_line(path + ": " + problem)) {}

 private:
  // Names in the message come from the file (section names) or from the user
  // (paths); a control byte among them must not break the single line.
  static std::string one_line(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (c < 0x20 || c == 0x7f) {
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += escaped;
      } else {
        out += static_cast<char>(c);
      }
    }
    return out;
  }
};

}  // namespace groundtruth
