#include "score_list.h"

#include "text.h"

#include <charconv>
#include <cstdint>

namespace groundtruth {

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool hex_digit(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

bool parse_address(std::string_view text, bool hex, uint64_t& value) {
  int base = hex ? 16 : 10;
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  // from_chars takes no sign and no prefix, so "-1", "+1" and "0x0x1" fail here.
  if (text.empty() || !hex_digit(text.front())) return false;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size();
}

// Calls `each(line_number, line)` for every line of `text`.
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
    while (newline != end && *newline != '\n') ++newline;
    each(number, std::string_view(at, static_cast<std::size_t>(newline - at)));
    if (newline == end) break;
    at = newline + 1;
  }
}

// Calls `each(field)` for every blank-separated field of `line`; returns their count.
template <typename F>
std::size_t for_each_field(std::string_view line, F each) {
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) {
      each(line.substr(start, i - start));
      ++count;
    }
  }
  return count;
}

}  // namespace

std::vector<ListLine> parse_list(std::string_view text, const ListShape& shape, bool hex, const std::string& path) {
  std::vector<ListLine> out;
  auto bad_line = [&](std::size_t number, const std::string& problem) {
    return FileError(path, "line " + std::to_string(number) + ": " + problem);
  };
  for_each_line(text, [&](std::size_t number, std::string_view line) {
    ListLine parsed{number, {}};
    std::size_t count = for_each_field(line, [&](std::string_view field) {
      if (parsed.fields.size() >= shape.max_fields) return;  // counted, reported below
      uint64_t value = 0;
      if (!parse_address(field, hex, value))
        throw bad_line(number, "'" + one_line(field, kEchoedFieldBytes) + "' is not an address (hex with 0x, or decimal" +
                                   (hex ? "; --hex reads bare numbers as hex)" : "; --hex for bare hex)"));
      parsed.fields.push_back(value);
    });
    if (count == 0) return;
    if (count < shape.min_fields || count > shape.max_fields)
      throw bad_line(number, std::string("expected ") + shape.expected + ", found " + std::to_string(count) + " fields");
    if (shape.end_not_before_start && parsed.fields[1] < parsed.fields[0])
      throw bad_line(number, "end " + groundtruth::hex(parsed.fields[1]) + " is not after start " +
                                   groundtruth::hex(parsed.fields[0]));
    out.push_back(std::move(parsed));
  });
  return out;
}

bool has_bare_numbers(std::string_view text) {
  bool found = false;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    if (found) return;
    for_each_field(line, [&](std::string_view field) {
      bool prefixed = field.size() > 1 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
      // Single digits 0..9 read the same either way.
      if (!prefixed && field.size() > 1) found = true;
    });
  });
  return found;
}

}  // namespace groundtruth
