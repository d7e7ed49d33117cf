// A tool's list as text: one item a line, each a few addresses separated by
// blanks, hex with 0x or decimal (with `hex`, bare numbers are hex too).
// Parsed in place from one buffer, without a stream per line, so that lists
// of millions of lines read as fast as the disk gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_error.h"

namespace groundtruth {

struct ListLine {
  std::size_t line = 0;          // 1-based line number in the list
  std::vector<uint64_t> fields;  // the line's addresses, in order
};

struct ListShape {
  std::size_t min_fields = 1;
  std::size_t max_fields = 1;  // SIZE_MAX for "any number"
  const char* expected = "one address";  // names the shape in errors
  bool end_not_before_start = false;      // ranges: the second field, an end, is not below the first
};

// The lines of the list at `path` (which names it in errors) whose text is
// `text`; blank lines are skipped. A line of another shape throws FileError
// naming `path`, with a problem "line N: ...".
std::vector<ListLine> parse_list(std::string_view text, const ListShape& shape, bool hex, const std::string& path);

// Whether the text holds a bare number (no 0x) that reads as another value
// in hex, i.e. whose reading depends on --hex.
bool has_bare_numbers(std::string_view text);

}  // namespace groundtruth
