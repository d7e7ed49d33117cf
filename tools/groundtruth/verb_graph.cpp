// groundtruth graph FILE [--symbols TWIN]: the call graph in Graphviz DOT.
#include <iostream>

#include "graph.h"
#include "read_facts.h"
#include "verb_arguments.h"
#include "verbs.h"

namespace groundtruth {

int verb_graph(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("graph", "groundtruth graph FILE [--symbols TWIN]", args, false);
  if (!parsed) return 2;
  Facts facts;
  try {
    facts = read_facts(parsed->file, parsed->twin);
  } catch (const FileError& e) {
    std::cerr << "groundtruth graph: " << e.what() << "\n";
    return 2;
  }
  std::cout << call_graph_dot(facts, file_name_of(parsed->file));
  return 0;
}

}  // namespace groundtruth
