// The call graph's DOT text for a small made-up deliverable.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "graph.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

// Keeps the lines of the DOT text that hold "->", in their order and without newlines, so node and
// cluster lines drop out and the tests compare edges alone.
std::vector<std::string> edge_lines(const std::string& dot) {
  std::vector<std::string> out;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);)
    if (line.find("->") != std::string::npos) out.push_back(line);
  return out;
}

// The five transfers of the synthetic facts give four edges: main's two calls of SwitchStatement
// merge into one labelled "call x2". Comparing vectors checks the order of the edges too.
TEST(CallGraph, OneStyledEdgePerCallerCalleeAndKind) {
  auto edges = edge_lines(call_graph_dot(synthetic_facts(), "sample-synthetic"));
  EXPECT_EQ(edges, (std::vector<std::string>{
                       "  \"main\" -> \"SwitchStatement\" [label=\"call x2\", style=solid, color=black];",
                       "  \"main\" -> \"DataInText\" [label=\"tail jump\", style=dashed, color=blue, fontcolor=blue];",
                       "  \"main\" -> \"exit\" [label=\"calls exit\", style=bold, color=red, fontcolor=red];",
                       "  \"SwitchStatement\" -> \"DataInText\" [label=\"never returns\", style=dotted, "
                       "penwidth=2, color=darkorange3, fontcolor=darkorange3];",
                   }));
}

// The set drops repeated styles, so a size of 4 means that no two kinds share one: solid, dashed,
// bold and dotted.
TEST(CallGraph, EachKindHasItsOwnStyle) {
  std::set<std::string> styles;
  for (const auto& line : edge_lines(call_graph_dot(synthetic_facts(), "t"))) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("style=(\\w+)"))) << line;
    styles.insert(m[1]);
  }
  EXPECT_EQ(styles.size(), 4u);
}

TEST(CallGraph, FunctionsAreGroupedBySourceFile) {
  std::string dot = call_graph_dot(synthetic_facts(), "sample-synthetic");
  // With position 0, rfind can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(dot.rfind("digraph \"sample-synthetic\" {\n", 0), 0u);
  auto cluster = dot.find("label=\"indirect.cpp\"");
  ASSERT_NE(cluster, std::string::npos);
  // A node belongs to the cluster whose braces enclose it, so its line must come after its own
  // file's label and before the next file's.
  EXPECT_LT(cluster, dot.find("    \"SwitchStatement\";"));
  EXPECT_LT(dot.find("    \"SwitchStatement\";"), dot.find("label=\"data.cpp\""));
  EXPECT_EQ(dot.back(), '\n');
  EXPECT_NE(dot.find("}\n", dot.size() - 2), std::string::npos);
}

TEST(CallGraph, ExitNodeOnlyWhenExitIsCalled) {
  Facts f = synthetic_facts();
  EXPECT_NE(call_graph_dot(f, "t").find("\"exit\" [shape=octagon"), std::string::npos);
  // The facts still list exit among their imports, so the node must come from the transfers alone.
  std::erase_if(f.transfers, [](const Transfer& t) { return t.kind == TransferKind::exit_call; });
  std::string dot = call_graph_dot(f, "t");
  EXPECT_EQ(dot.find("exit"), std::string::npos) << dot;
}

TEST(CallGraph, QuotesNamesTakenFromTheFile) {
  Facts f = synthetic_facts();
  // The quote goes into both the function and its transfer, so that the edge still names a known
  // caller. Unescaped, it would end the DOT string early.
  f.functions[0].name = "odd\"name";
  f.transfers = {{0x1002, "odd\"name", "SwitchStatement", TransferKind::call}};
  std::string dot = call_graph_dot(f, "t");
  EXPECT_NE(dot.find("\"odd\\\"name\" -> \"SwitchStatement\""), std::string::npos) << dot;
}

}  // namespace
}  // namespace groundtruth
