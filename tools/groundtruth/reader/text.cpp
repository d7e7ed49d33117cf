/*
 * Renders values as text for printed lines: addresses in hex, untrusted bytes escaped, long fields
 * shortened, lists joined.
 */
#include "text.h"

#include <cstdio>

namespace groundtruth {

std::string hex(uint64_t value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value));
  return buf;
}

namespace {

void append_escaped(std::string& out, std::string_view text) {
  // Reading as unsigned char keeps bytes from 0x80 up out of the control range, so UTF-8 passes
  // unchanged.
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string one_line(std::string_view text, std::size_t limit) {
  std::string out;
  if (text.size() <= limit) {
    append_escaped(out, text);
    return out;
  }
  // With limit 5 and 9 bytes, head is 2, tail 3, and the marker says 4 of 9. The limit counts
  // bytes before escaping, so the result can be longer.
  std::size_t head = limit / 2;
  std::size_t tail = limit - head;
  append_escaped(out, text.substr(0, head));
  out += "[... " + std::to_string(text.size() - head - tail) + " of " + std::to_string(text.size()) +
         " bytes cut ...]";
  append_escaped(out, text.substr(text.size() - tail));
  return out;
}

std::string join(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const auto& s : items) {
    if (!out.empty()) out += separator;
    out += s;
  }
  return out;
}

}  // namespace groundtruth
