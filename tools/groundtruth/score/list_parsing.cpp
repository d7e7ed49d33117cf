#include "list_parsing.h"

#include "text.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace groundtruth {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool decimal_digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return decimal_digit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
bool prefixed(std::string_view field) { return field.size() > 1 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X'); }

bool parse_address(std::string_view text, bool hex, uint64_t& value) {
  int base = hex ? 16 : 10;
  if (prefixed(text)) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars takes no sign and no prefix, so "-1", "+1" and "0x0x1" fail
  // here; it reads letters in either case.
  if (text.empty() || !hex_digit(text.front())) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Calls `each(line_number, line)` for every line of `text`, its comment cut
// off, until one returns false.
template <typename F>
void for_each_line(std::string_view text, F each) {
  std::size_t number = 0;
  // Lines are short, and a list may be millions of them (or of blank lines):
  // a plain scan costs less than a library search per line.
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    ++number;
    const char* newline = at;
    const char* comment = nullptr;
    while (newline != end && *newline != '\n') {
      if (*newline == '#' && comment == nullptr) comment = newline;
      ++newline;
    }
    if (!each(number, std::string_view(at, static_cast<std::size_t>((comment ? comment : newline) - at)))) break;
    if (newline == end) break;
    at = newline + 1;
  }
}

// The next blank-separated field of `line` from `i` on; empty at the end.
std::string_view next_field(std::string_view line, std::size_t& i) {
  while (i < line.size() && blank(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !blank(line[i])) ++i;
  return line.substr(start, i - start);
}

}  // namespace

std::variant<ParsedList, BadLine> read_list_lines(std::string_view text, const ListShape& shape, bool hex) {
  ParsedList out;
  out.fixed_ = shape.min_fields == shape.max_fields ? shape.min_fields : 0;
  std::optional<BadLine> bad;
  for_each_line(text, [&](std::size_t number, std::string_view line) {
    auto refuse = [&](std::string problem) {
      bad = BadLine{number, std::move(problem)};
      return false;
    };
    const std::size_t first = out.values_.size();
    std::size_t count = 0;
    std::size_t i = 0;
    for (std::string_view field = next_field(line, i); !field.empty(); field = next_field(line, i)) {
      uint64_t value = 0;
      if (!parse_address(field, hex, value)) {
        // The name column: after the addresses, text that is no number.
        if (count >= shape.min_fields && !decimal_digit(field.front())) break;
        return refuse("'" + one_line(field, kEchoedFieldBytes) + "' is not an address (hex with 0x, or decimal" +
                      (hex ? "; --hex reads bare numbers as hex)" : "; --hex for bare hex)"));
      }
      if (++count > shape.max_fields) {
        // Count them all for the message: a list of another category shows.
        while (!next_field(line, i).empty()) ++count;
        return refuse(std::string("expected ") + shape.expected + ", found " + std::to_string(count) + " addresses");
      }
      if (!prefixed(field) && field.size() > 1) {
        ++out.bare_numbers_;
        for (char c : field) out.bare_all_decimal_ = out.bare_all_decimal_ && decimal_digit(c);
      }
      out.values_.push_back(value);
    }
    if (count == 0) return true;
    if (count < shape.min_fields)
      return refuse(std::string("expected ") + shape.expected + ", found " + std::to_string(count) +
                    (count == 1 ? " address" : " addresses"));
    if (shape.end_not_before_start && count > 1 && out.values_[first + 1] < out.values_[first])
      return refuse("end " + groundtruth::hex(out.values_[first + 1]) + " is before start " +
                    groundtruth::hex(out.values_[first]));
    if (!out.fixed_) out.ends_.push_back(static_cast<uint32_t>(out.values_.size()));
    return true;
  });
  if (bad) return std::move(*bad);
  return out;
}

ParsedList parse_list(std::string_view text, const ListShape& shape, bool hex, const std::string& path) {
  auto read = read_list_lines(text, shape, hex);
  if (auto* bad = std::get_if<BadLine>(&read))
    throw FaultError({path, FaultPart::list_line, "line " + std::to_string(bad->line) + ": " + bad->problem});
  return std::move(std::get<ParsedList>(read));
}

}  // namespace groundtruth
