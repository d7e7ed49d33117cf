// The four deliverables' identities, from the build's one table of them
// (variants/deliverables.tsv, written as an include by CMake).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "file_structure.h"
#include "machine.h"

namespace groundtruth {

struct Deliverable {
  std::string name;
  Arch arch = Arch::x86_64;
  Linking linking = Linking::dynamic_linked;
  bool stripped = false;
  bool reduced = false;
};

// In the table's order.
const std::vector<Deliverable>& deliverables();
std::optional<Deliverable> deliverable_named(const std::string& name);

}  // namespace groundtruth
