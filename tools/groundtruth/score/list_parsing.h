// A tool's list as text: one item a line, each a few addresses separated by
// blanks, hex with 0x (either case, digits too) or decimal; with `hex`, bare
// numbers are hex too. `#` starts a comment that runs to the end of its
// line, and after the addresses a line may carry a name column: the rest of
// the line from the first field that is no address and does not begin with
// a digit (so that a mistyped address stays an error). Parsed in place from
// one buffer, without a stream or an allocation per line, so that lists of
// millions of lines read as fast as the disk gives them and cost little more
// memory than their addresses.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fault.h"

namespace groundtruth {

struct ListShape {
  std::size_t min_fields = 1;
  std::size_t max_fields = 1;  // SIZE_MAX for "any number"
  const char* expected = "one address";  // names the shape in errors
  bool end_not_before_start = false;      // ranges, blocks: a second field, an end, is not below the first
};

// The first line of a text that is not of the list's shape.
struct BadLine {
  std::size_t line = 0;  // from 1
  std::string problem;
};

// The addresses of a list's lines, one after another. A shape of a fixed
// number of fields keeps no per-line bounds.
class ParsedList {
 public:
  std::size_t size() const { return fixed_ ? values_.size() / fixed_ : ends_.size(); }
  bool empty() const { return size() == 0; }
  std::span<const uint64_t> fields(std::size_t line) const {
    if (fixed_) return std::span<const uint64_t>(values_).subspan(line * fixed_, fixed_);
    std::size_t begin = line == 0 ? 0 : ends_[line - 1];
    return std::span<const uint64_t>(values_).subspan(begin, ends_[line] - begin);
  }
  // Bare numbers (no 0x) of more than one digit, which read otherwise with
  // --hex; and whether every one of them is made of decimal digits alone.
  std::size_t bare_numbers() const { return bare_numbers_; }
  bool bare_numbers_all_decimal_digits() const { return bare_all_decimal_; }

 private:
  friend std::variant<ParsedList, BadLine> read_list_lines(std::string_view, const ListShape&, bool);
  std::size_t fixed_ = 0;  // fields per line when the shape fixes them, else 0
  std::vector<uint64_t> values_;
  std::vector<uint32_t> ends_;  // per line, one past its last value (shapes of varying length)
  std::size_t bare_numbers_ = 0;
  bool bare_all_decimal_ = true;
};

// The lines of `text` read as a list of `shape`; blank and comment lines are
// skipped. A line of another shape stops the reading there.
std::variant<ParsedList, BadLine> read_list_lines(std::string_view text, const ListShape& shape, bool hex);

// The same for the list at `path`, which a FaultError names, with a problem
// "line N: ...", when a line is of another shape.
ParsedList parse_list(std::string_view text, const ListShape& shape, bool hex, const std::string& path);

}  // namespace groundtruth
