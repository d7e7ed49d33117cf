// The call graph's DOT text for a small made-up deliverable.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "block_graph.h"
#include "graph.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

// The edges between functions, the legend's left out.
std::vector<std::string> edge_lines(const std::string& dot) {
  std::vector<std::string> out;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);)
    if (line.find("->") != std::string::npos && line.find("\"legend: ") == std::string::npos) out.push_back(line);
  return out;
}

TEST(CallGraph, OneStyledEdgePerCallerCalleeAndKind) {
  auto edges = edge_lines(call_graph_dot(synthetic_facts(), "sample-synthetic"));
  EXPECT_EQ(edges, (std::vector<std::string>{
                       "  \"main\" -> \"SwitchStatement\" [label=\"call x2\", style=solid, color=black];",
                       "  \"main\" -> \"NonReturnCall1\" [label=\"tail jump\", style=dashed, color=blue, fontcolor=blue];",
                       "  \"SwitchStatement\" -> \"NonReturnCall1\" [label=\"never returns\", style=dotted, "
                       "penwidth=2, color=darkorange3, fontcolor=darkorange3];",
                       "  \"NonReturnCall1\" -> \"exit\" [label=\"calls exit\", style=bold, color=red, fontcolor=red];",
                   }));
}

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
  EXPECT_EQ(dot.rfind("digraph \"sample-synthetic\" {\n", 0), 0u);
  auto cluster = dot.find("label=\"indirect.cpp\"");
  ASSERT_NE(cluster, std::string::npos);
  EXPECT_LT(cluster, dot.find("    \"SwitchStatement\" [label=\"SwitchStatement\\n0x1010\"];"));
  EXPECT_LT(dot.find("    \"SwitchStatement\" [label="), dot.find("label=\"nonret.cpp\""));
  EXPECT_EQ(dot.back(), '\n');
  EXPECT_NE(dot.find("}\n", dot.size() - 2), std::string::npos);
}

TEST(CallGraph, ExitNodeOnlyWhenExitIsCalled) {
  EXPECT_NE(call_graph_dot(synthetic_facts(), "t").find("\"exit\" [shape=octagon"), std::string::npos);
  // Without its name the C library function at 0x3000 is no exit.
  Found f = synthetic_found();
  f.library_functions.erase(0x3000);
  std::string dot = call_graph_dot(build_facts(f), "t");
  EXPECT_EQ(dot.find("exit"), std::string::npos) << dot;
}

// An unnamed function is drawn by its label, so that two of them stay two
// nodes; a name is quoted as DOT needs.
TEST(CallGraph, UnnamedFunctionsDrawnByTheirLabels) {
  Found f = synthetic_found();
  f.functions[0].sample.reset();
  f.functions[1].sample.reset();
  std::string dot = call_graph_dot(build_facts(f), "odd\"title");
  EXPECT_NE(dot.find("\"the function at 0x1000\" -> \"the function at 0x1010\""), std::string::npos) << dot;
  EXPECT_NE(dot.find("\"the function at 0x1000\" [label=\"the function at 0x1000\\n0x1000\"]"), std::string::npos) << dot;
  EXPECT_NE(dot.find("digraph \"odd\\\"title\""), std::string::npos) << dot;
}

// The legend shows each drawn kind in the style its edges have.
TEST(CallGraph, LegendShowsEveryStyle) {
  std::string dot = call_graph_dot(synthetic_facts(), "t");
  std::set<std::string> drawn, shown;
  std::istringstream in(dot);
  for (std::string line; std::getline(in, line);) {
    auto attributes = line.find("style=");
    if (line.find("->") == std::string::npos || attributes == std::string::npos) continue;
    (line.find("\"legend: ") != std::string::npos ? shown : drawn).insert(line.substr(attributes));
  }
  EXPECT_EQ(shown.size(), 4u);
  for (const auto& style : drawn) EXPECT_TRUE(shown.contains(style)) << style;
}

// Every edge of a function's picture ends at a node the picture defines:
// where a table entry leads into another function, and where the code runs
// off the function's end, a node for that code.
TEST(BlockGraph, EveryEdgeEndsAtANodeItDefines) {
  Found f = synthetic_found();
  f.jump_tables[0].targets[1] = 0x1035;  // an instruction of VariableNumberArgs
  f.functions[2].code = synthetic_code(0x1030, {0xe8, 0xdb, 0x1f, 0, 0, 0x90});  // call printf; nop: runs on
  const Facts facts = build_facts(f);
  for (SampleFunction name : {SampleFunction::SwitchStatement, SampleFunction::VariableNumberArgs}) {
    std::string dot = block_graph_dot(facts, *facts.function(name), "t");
    SCOPED_TRACE(dot);
    std::set<std::string> nodes, ends;
    std::istringstream in(dot);
    const std::regex node(R"re(^  ("[^"]*") \[)re"), edge(R"re(^  ("[^"]*") -> ("[^"]*") \[)re");
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, edge)) {
        ends.insert({m[1], m[2]});
      } else if (std::regex_search(line, m, node)) {
        nodes.insert(m[1]);
      }
    }
    EXPECT_FALSE(ends.empty());
    for (const auto& end : ends) EXPECT_TRUE(nodes.contains(end)) << end;
  }
  EXPECT_NE(block_graph_dot(facts, *facts.function(SampleFunction::SwitchStatement), "t")
                .find("\"function 0x1035\" [shape=ellipse, fontname=\"Helvetica\", label=\"VariableNumberArgs+0x5\\n0x1035\"]"),
            std::string::npos);
}

}  // namespace
}  // namespace groundtruth
