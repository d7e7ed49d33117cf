// groundtruth graph FILE [--symbols TWIN]: the call graph in Graphviz DOT.
#include <iostream>

#include "graph.h"
#include "arguments.h"
#include "verbs.h"

namespace groundtruth {

int verb_graph(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("graph", "groundtruth graph FILE [--symbols TWIN]", args, false);
  if (!parsed) return 2;
  if (parsed->help) return 0;
  std::optional<Facts> read = read_facts_or_report("graph", *parsed);
  if (!read) return 2;
  const Facts& facts = *read;
  std::cout << call_graph_dot(facts, file_name_of(parsed->file));
  return 0;
}

}  // namespace groundtruth
