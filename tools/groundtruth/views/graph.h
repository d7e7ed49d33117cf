// The program's call graph in Graphviz DOT: one node per program function
// (grouped by source file, each with its start address) and one for exit;
// one edge per caller, callee and kind, drawn in that kind's style, and a
// legend of the styles.
#pragma once

#include <string>

#include "facts.h"

namespace groundtruth {

// `title` names the graph, usually the deliverable's file name.
std::string call_graph_dot(const Facts& facts, const std::string& title);

}  // namespace groundtruth
