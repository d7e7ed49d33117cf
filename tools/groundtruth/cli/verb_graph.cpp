// groundtruth graph FILE [--symbols TWIN]: the call graph in Graphviz DOT.
#include <iostream>

#include "graph.h"
#include "open_verb.h"
#include "verbs.h"

namespace groundtruth {

int verb_graph(const std::vector<std::string>& args) {
  std::optional<VerbInput> input = open_verb({.usage = "groundtruth graph FILE [--symbols TWIN]"}, args);
  if (!input) return 0;
  if (!names_the_sample("graph", *input)) return 1;
  std::cout << call_graph_dot(input->facts, file_name_of(input->args.file));
  return 0;
}

}  // namespace groundtruth
