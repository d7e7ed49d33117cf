// Text that the tool prints on one line (an error, a check's finding) may
// hold names from the file (section names) or from the user (paths). Control
// bytes among them are escaped as \xNN so that they cannot break the line, or
// forge another one.
#pragma once

#include <cstdio>
#include <string>

namespace groundtruth {

inline std::string one_line(const std::string& text) {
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

}  // namespace groundtruth
