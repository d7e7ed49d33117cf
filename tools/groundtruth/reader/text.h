// Text the tool prints: addresses in hex, and one-line escaping. A line (an
// error, a check's finding) may hold names from the file (section names) or
// from the user (paths); control bytes among them are escaped as \xNN so
// that they cannot break the line, or forge another one.
#pragma once

#include <cstdint>
#include <string>

namespace groundtruth {

std::string hex(uint64_t value);  // "0x401150"
std::string one_line(const std::string& text);

}  // namespace groundtruth
