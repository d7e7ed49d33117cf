#include "graph.h"

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "dot_text.h"
#include "text.h"

namespace groundtruth {

namespace {

struct EdgeStyle {
  const char* label;
  const char* attributes;
};

// Each kind is told apart by line style and colour, so the picture also reads in grey.
EdgeStyle edge_style(TransferKind kind) {
  switch (kind) {
    case TransferKind::call: return {"call", "style=solid, color=black"};
    case TransferKind::tail_jump: return {"tail jump", "style=dashed, color=blue, fontcolor=blue"};
    case TransferKind::exit_call: return {"calls exit", "style=bold, color=red, fontcolor=red"};
    case TransferKind::noreturn_call:
      return {"never returns", "style=dotted, penwidth=2, color=darkorange3, fontcolor=darkorange3"};
    case TransferKind::library_call:
    case TransferKind::into_function: break;  // not drawn
  }
  return {"?", ""};
}

// A node's name in the DOT text: the function's name, or for a function
// without one its label, so that two unnamed functions stay two nodes.
std::string node_of(const Function& f) { return f.name().empty() ? f.label() : f.name(); }

// One edge of each kind drawn, so that the picture says what its lines mean.
void legend(std::ostream& dot, const std::set<TransferKind>& drawn) {
  std::vector<LegendLine> lines;
  for (TransferKind kind : drawn) {
    EdgeStyle style = edge_style(kind);
    lines.push_back({to_string(kind), style.label, style.attributes});
  }
  write_legend(dot, lines, {.box = "", .nodes = "fontsize=10, "});
}

}  // namespace

std::string call_graph_dot(const Facts& facts, const std::string& title) {
  std::ostringstream dot;
  dot << "digraph " << dot_string(title) << " {\n";
  dot << "  label=" << dot_string(title + ": calls and jumps between the program's functions") << ";\n";
  dot << "  labelloc=t; rankdir=LR; fontname=\"Helvetica\";\n";
  dot << "  node [shape=box, fontname=\"Helvetica\"];\n";
  dot << "  edge [fontname=\"Helvetica\", fontsize=10];\n";

  // Functions keep their address order inside each source file's cluster.
  std::map<std::string, std::vector<const Function*>> by_source;
  std::vector<std::string> source_order;
  for (const auto& f : facts.functions()) {
    if (!by_source.contains(f.source())) source_order.push_back(f.source());
    by_source[f.source()].push_back(&f);
  }
  for (std::size_t i = 0; i < source_order.size(); ++i) {
    dot << "  subgraph " << dot_string("cluster_" + std::to_string(i)) << " {\n";
    dot << "    label=" << dot_string(source_order[i]) << "; style=rounded; color=gray60;\n";
    for (const Function* f : by_source[source_order[i]]) {
      // The name, and under it (DOT's \n) the start address.
      std::string label = dot_string(node_of(*f));
      label.insert(label.size() - 1, "\\n" + hex(f->start));
      dot << "    " << dot_string(node_of(*f)) << " [label=" << label << "];\n";
    }
    dot << "  }\n";
  }

  // Repeated transfers of one kind between one pair become one edge with a count.
  std::map<std::tuple<std::string, std::string, TransferKind>, int> edges;
  std::vector<std::tuple<std::string, std::string, TransferKind>> edge_order;
  bool calls_exit = false;
  for (const auto& t : facts.transfers()) {
    if (!t.between_program_functions()) continue;
    std::string to = t.to ? node_of(facts.function(*t.to)) : name_of(LibraryFunction::exit);
    auto key = std::make_tuple(node_of(facts.function(t.from)), to, t.kind);
    if (edges[key]++ == 0) edge_order.push_back(key);
    if (t.kind == TransferKind::exit_call) calls_exit = true;
  }
  if (calls_exit) dot << "  \"exit\" [shape=octagon, color=red, fontcolor=red];\n";
  for (const auto& key : edge_order) {
    const auto& [from, to, kind] = key;
    EdgeStyle style = edge_style(kind);
    std::string label = style.label;
    if (edges[key] > 1) label += " x" + std::to_string(edges[key]);
    dot << "  " << dot_string(from) << " -> " << dot_string(to) << " [label=" << dot_string(label) << ", "
        << style.attributes << "];\n";
  }
  std::set<TransferKind> drawn;
  for (const auto& key : edge_order) drawn.insert(std::get<2>(key));
  legend(dot, drawn);
  dot << "}\n";
  return dot.str();
}

}  // namespace groundtruth
