// Text inside HTML and SVG: the characters markup gives a meaning escaped,
// and control bytes, which neither may hold, shown as U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace groundtruth {

std::string markup_escaped(std::string_view text);

}  // namespace groundtruth
