// groundtruth graph FILE [--symbols TWIN] [--function NAME]: the call graph,
// or one function's basic blocks, in Graphviz DOT.
#include <iostream>

#include "block_graph.h"
#include "fault.h"
#include "graph.h"
#include "open_verb.h"
#include "text.h"
#include "verbs.h"

namespace groundtruth {

const char* const kGraphUsage = "groundtruth graph FILE [--symbols TWIN] [--function NAME]";

namespace {

// The function --function names: by its name, or by its start address.
const Function& named_function(const Facts& facts, const std::string& file, const std::string& name) {
  for (const auto& f : facts.functions())
    if (f.name() == name || hex(f.start) == name) return f;
  std::string known;
  for (const auto& f : facts.functions()) known += (known.empty() ? "" : ", ") + f.label();
  throw FaultError({file, FaultPart::command_line,
                    "has no program function '" + one_line(name, kEchoedFieldBytes) + "' (" + known + ")"});
}

}  // namespace

int verb_graph(const std::vector<std::string>& args, const FaultReport& report) {
  std::optional<VerbInput> input = open_verb({.usage = kGraphUsage, .takes_function = true}, args);
  if (!input) return 0;
  if (!publishable(*input, report)) return 1;
  const std::string title = file_name_of(input->args.file);
  if (input->args.function)
    std::cout << block_graph_dot(input->facts, named_function(input->facts, input->args.file, *input->args.function), title);
  else
    std::cout << call_graph_dot(input->facts, title);
  return 0;
}

}  // namespace groundtruth
