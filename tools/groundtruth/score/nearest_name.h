// The known name a mistyped one most likely meant: a deliverable's name for
// a list file's, a category for a list's extension, a toolchain for a
// folder of lists.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace groundtruth {

// The name of `known` fewest single-character edits away from `name`, when
// few enough edits (at most 3, and fewer than half of `name`'s length) make
// a slip of the keyboard, not another name; the first of equals.
std::optional<std::string> nearest_name(std::string_view name, const std::vector<std::string>& known);

}  // namespace groundtruth
