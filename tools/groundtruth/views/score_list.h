// A tool's list as text: one item a line, each a few addresses separated by
// blanks, hex with 0x or decimal (with `hex`, bare numbers are hex too).
// Parsed in place from one buffer, without a stream per line, so that lists
// of millions of lines read as fast as the disk gives them.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace groundtruth {

// A line of a list that does not have the list's shape, or (ranges) an end
// before its start. what() is "line N: problem", one bounded line.
class StartListError : public std::runtime_error {
 public:
  StartListError(std::size_t line, const std::string& what);
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

struct ListLine {
  std::size_t line = 0;          // 1-based line number in the list
  std::vector<uint64_t> fields;  // the line's addresses, in order
};

struct ListShape {
  std::size_t min_fields = 1;
  std::size_t max_fields = 1;  // SIZE_MAX for "any number"
  const char* expected = "one address";  // names the shape in errors
};

// Blank lines are skipped. Throws StartListError naming the line.
std::vector<ListLine> parse_list(std::string_view text, const ListShape& shape, bool hex);

// Whether the text holds a bare number (no 0x) that reads as another value
// in hex, i.e. whose reading depends on --hex.
bool has_bare_numbers(std::string_view text);

}  // namespace groundtruth
