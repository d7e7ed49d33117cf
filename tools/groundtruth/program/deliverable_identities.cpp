/*
 * Turns the rows of deliverables.inc into a table of Deliverable values, built on first use, and
 * looks them up by name. Each row is a DELIVERABLE macro call that expands to from_row, which maps
 * its words to enums and flags.
 */
#include "deliverable_identities.h"

#include <string_view>

namespace groundtruth {

namespace {

Deliverable from_row(const char* name, std::string_view processor, std::string_view linking,
                     std::string_view symbols, std::string_view variant) {
  // CMake accepts only these words in the table.
  return {name, processor == "i386" ? Arch::i386 : Arch::x86_64,
          linking == "static" ? Linking::static_linked : Linking::dynamic_linked, symbols == "stripped",
          variant == "reduced"};
}

}  // namespace

const std::vector<Deliverable>& deliverables() {
  static const std::vector<Deliverable> table = {
#define DELIVERABLE(name, processor, linking, symbols, variant) from_row(name, processor, linking, symbols, variant),
#include "deliverables.inc"
#undef DELIVERABLE
  };
  return table;
}

// Returns a copy of the first row whose name matches exactly, or nothing.
std::optional<Deliverable> deliverable_named(const std::string& name) {
  for (const auto& d : deliverables()) {
    if (d.name == name) return d;
  }
  return std::nullopt;
}

}  // namespace groundtruth
