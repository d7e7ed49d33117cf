// Text the tool prints: addresses in hex, and one-line escaping. A line (an
// error, a check's finding) may hold names from the file (section names) or
// from the user (paths, arguments, a list's fields); control bytes and
// NUL among them are escaped as \xNN so that they cannot break the line,
// forge another one, or drive the terminal. A field echoed back can also be
// cut to a bounded length, so that a huge one cannot make a huge line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace groundtruth {

// The longest field (a path, an argument, a list's field) a line
// echoes in full; and the longest problem text an error line carries.
constexpr std::size_t kEchoedFieldBytes = 200;
constexpr std::size_t kEchoedProblemBytes = 1000;

std::string hex(uint64_t value);  // "0x401150"

// An enum value's name from a table of names in the enum's order (the
// table's users assert that it names every value).
template <typename Enum, std::size_t N>
const char* name_in(const char* const (&names)[N], Enum value) {
  auto i = static_cast<std::size_t>(value);
  return i < N ? names[i] : "?";
}

// The items one after another with `separator` between them.
std::string join(const std::vector<std::string>& items, const std::string& separator = ", ");

// `text` with control bytes and NUL escaped. Text longer than `limit` bytes
// keeps its first and last limit/2 bytes around a marker that says how many
// were cut: both ends of a path say most about it.
std::string one_line(std::string_view text, std::size_t limit = std::string_view::npos);

}  // namespace groundtruth
