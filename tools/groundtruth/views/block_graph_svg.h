// One function's basic blocks as an SVG picture, laid out here so that a
// page shows it without any tool installed: the blocks stacked in address
// order, each with its range and last instruction; an edge to the next
// block drawn straight down, every other edge as an arc on the right, in its
// kind's colour and dash; returns and tail jumps as short arrows to a tag.
// Code that runs only after a call that never returns is shaded, a block
// with no successor has a red border, and a legend names the kinds drawn.
#pragma once

#include <string>

#include "facts.h"

namespace groundtruth {

// `id` is unique on the page that holds the picture: its parts' ids start with it.
std::string block_graph_svg(const Facts& facts, const Function& function, const std::string& id);

}  // namespace groundtruth
