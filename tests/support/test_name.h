// Turns any text (a deliverable's name, a property such as "fixed-base")
// into a name GoogleTest accepts for a parameterised case: every character
// that is no letter or digit becomes '_'.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace sample_test {

inline std::string test_name(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return out;
}

}  // namespace sample_test
