// One function's basic blocks in Graphviz DOT: a node per block with its
// address range, each call in it by what it reaches, and its last
// instruction; an edge per successor drawn in its kind's style and labelled
// with it (a switch's with the cases that lead there), a node for the
// function's returns and one per function it tail-jumps to, and a legend of
// the kinds drawn. Code that runs only after a call that never returns is
// shaded.
#pragma once

#include <string>

#include "facts.h"

namespace groundtruth {

// The block's last instruction, as the pictures show it.
std::string last_instruction(const Function& function, const BasicBlock& block);

// `title` names the graph, usually the deliverable's file name.
std::string block_graph_dot(const Facts& facts, const Function& function, const std::string& title);

}  // namespace groundtruth
