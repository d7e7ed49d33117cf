/*
 * Renders one function's blocks as DOT text, built up in a single string. A first pass over the
 * blocks writes their nodes and gathers what later steps need: whether a return edge occurs, which
 * edge targets start no block of the function, and which edge kinds occur. The nodes for those
 * targets, a second pass for the edges, and the legend then draw on that. Edges find their nodes
 * by name alone, so both passes must build names with the same helpers.
 */
#include "block_graph.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "dot_text.h"
#include "text.h"

namespace groundtruth {

namespace {

// Lines of a DOT label, joined by its \n escape.
std::string dot_lines(const std::vector<std::string>& lines) {
  std::string out;
  // Each line is escaped before joining, so that the separator's own backslash is not escaped with
  // it. The result already carries its quotes.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i == 0 ? "" : "\\n") + dot_escaped(lines[i]);
  return "\"" + out + "\"";
}

// Each kind by colour and line, so that the picture also reads in grey.
const char* edge_attributes(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::branch_taken: return "color=darkgreen, fontcolor=darkgreen, style=bold";
    case EdgeKind::branch_not_taken: return "color=red3, fontcolor=red3, style=dashed";
    case EdgeKind::jump: return "color=black, style=solid";
    case EdgeKind::switch_case: return "color=blue, fontcolor=blue, style=solid";
    case EdgeKind::tail_jump: return "color=purple, fontcolor=purple, style=dashed, penwidth=2";
    case EdgeKind::return_: return "color=gray30, style=dotted";
    case EdgeKind::fall_through: return "color=gray40, fontcolor=gray40, style=dotted, penwidth=2";
  }
  return "";
}

// The differing prefixes keep block nodes, outside nodes and the plain "return" node from sharing
// a name.
std::string block_node(uint64_t start) { return "block " + hex(start); }
std::string outside_node(uint64_t address) { return "function " + hex(address); }

// Only an exact start counts: a target in the middle of one of the function's own blocks is drawn
// as an outside node.
bool starts_block(const Function& f, uint64_t address) {
  return std::any_of(f.blocks.begin(), f.blocks.end(), [&](const BasicBlock& b) { return b.start == address; });
}

// What the node shows of the block's code: each call in it, by what it
// reaches, and its last instruction.
std::vector<std::string> code_lines(const Facts& facts, const Function& f, const BasicBlock& b) {
  std::vector<std::string> out;
  const Instruction* last = nullptr;
  for (const auto& in : f.code) {
    // The block's range is half-open, so an instruction at `b.end` belongs to the next block.
    if (in.address < b.start || in.address >= b.end) continue;
    last = &in;
    if (!in.is_call) continue;
    auto t = std::find_if(f.transfers.begin(), f.transfers.end(), [&](const Transfer& x) { return x.at == in.address; });
    std::string reached = describe(in);
    if (t != f.transfers.end()) {
      reached = "call " + facts.target_label(*t);
      // A call into the middle of a function shows how far in: target 0x1010 in a function
      // starting at 0x1000 adds an offset of 0x10.
      if (t->to && t->target != facts.function(*t->to).start) reached += "+" + hex(t->target - facts.function(*t->to).start);
    }
    out.push_back(reached + " at " + hex(in.address));
  }
  // A closing call was already listed by the loop, so only another kind of last instruction is
  // added here.
  if (last != nullptr && !last->is_call) out.push_back(describe(*last));
  return out;
}

// A switch edge's label: the cases of the table that lead to its target.
std::string switch_label(const Facts& facts, const BasicBlock& b, uint64_t to) {
  std::vector<std::string> cases;
  for (const auto& t : facts.jump_tables()) {
    // A table belongs to the block that holds its dispatch instruction.
    if (t.function != b.function || t.dispatch < b.start || t.dispatch >= b.end) continue;
    for (std::size_t i = 0; i < t.targets.size(); ++i)
      if (t.targets[i] == to) cases.push_back(std::to_string(i));
  }
  return std::string(to_string(EdgeKind::switch_case)) + (cases.empty() ? "" : " " + join(cases));
}

}  // namespace

std::string last_instruction(const Function& f, const BasicBlock& b) {
  // The last match wins, so this relies on `f.code` being in address order.
  const Instruction* last = nullptr;
  for (const auto& in : f.code)
    if (in.address >= b.start && in.address < b.end) last = &in;
  return last ? describe(*last) : "";
}

std::string block_graph_dot(const Facts& facts, const Function& f, const std::string& title) {
  std::ostringstream dot;
  dot << "digraph " << dot_string(title + " " + f.label()) << " {\n";
  dot << "  label=" << dot_string(title + ": the basic blocks of " + f.label() + ", " + hex(f.start) + ".." + hex(f.end))
      << ";\n";
  dot << "  labelloc=t; rankdir=LR; fontname=\"Helvetica\";\n";
  dot << "  node [shape=box, fontname=\"Courier\", fontsize=10];\n";
  dot << "  edge [fontname=\"Helvetica\", fontsize=9];\n";
  bool returns = false;
  std::vector<uint64_t> outside;
  std::set<EdgeKind> drawn;
  for (const auto& b : f.blocks) {
    std::vector<std::string> label = {hex(b.start) + ".." + hex(b.end)};
    for (auto& line : code_lines(facts, f, b)) label.push_back(std::move(line));
    std::string style;
    if (b.only_after_noreturn_call) {
      label.push_back("from " + hex(b.only_after_noreturn_call->from) + ": only after a call that never returns" +
                      (b.only_after_noreturn_call->sound ? "" : " (at run time)"));
      style = ", style=filled, fillcolor=gray85";
    }
    // Appended rather than assigned, so a shaded block keeps its grey fill.
    if (b.successors.empty()) style += ", color=red, fontcolor=red";  // exit, or nothing known
    dot << "  " << dot_string(block_node(b.start)) << " [label=" << dot_lines(label) << style << "];\n";
    for (const auto& e : b.successors) {
      returns = returns || e.kind == EdgeKind::return_;
      // The search keeps each outside address once, in the order first met, so its node is
      // declared once however many edges lead there.
      if (e.to && !starts_block(f, *e.to) && std::find(outside.begin(), outside.end(), *e.to) == outside.end())
        outside.push_back(*e.to);
      drawn.insert(e.kind);
    }
  }
  if (returns) dot << "  \"return\" [shape=ellipse, fontname=\"Helvetica\"];\n";
  // Code outside the function that an edge leads to: a function tail-jumped
  // to, and whatever else a jump, a table or the function's last
  // instruction leads to.
  for (uint64_t t : outside) {
    const Function* in = facts.function_containing(t);
    // An address in no known function is called just "code"; one inside a function gets the
    // function's label and its offset.
    std::string name = in == nullptr ? std::string("code") : in->label() + (t == in->start ? "" : "+" + hex(t - in->start));
    dot << "  " << dot_string(outside_node(t)) << " [shape=ellipse, fontname=\"Helvetica\", label="
        << dot_lines({name, hex(t)}) << "];\n";
  }
  for (const auto& b : f.blocks) {
    for (const auto& e : b.successors) {
      // An edge without a target goes to the shared return node.
      std::string to = !e.to ? "return" : starts_block(f, *e.to) ? block_node(*e.to) : outside_node(*e.to);
      // The target is dereferenced for a switch edge, so such an edge must carry one.
      std::string label = e.kind == EdgeKind::switch_case ? switch_label(facts, b, *e.to) : to_string(e.kind);
      dot << "  " << dot_string(block_node(b.start)) << " -> " << dot_string(to) << " [label=" << dot_string(label)
          << ", " << edge_attributes(e.kind) << "];\n";
    }
  }
  // The legend: the kinds drawn, each in its style.
  std::vector<LegendLine> lines;
  // This list fixes the legend's order, and a kind left out of it would be drawn without a legend
  // entry.
  for (EdgeKind kind : {EdgeKind::branch_taken, EdgeKind::branch_not_taken, EdgeKind::jump, EdgeKind::switch_case,
                        EdgeKind::tail_jump, EdgeKind::fall_through, EdgeKind::return_}) {
    if (drawn.contains(kind)) lines.push_back({to_string(kind), to_string(kind), edge_attributes(kind)});
  }
  write_legend(dot, lines, {.box = "fontname=\"Helvetica\"; ", .nodes = ""});
  dot << "}\n";
  return dot.str();
}

}  // namespace groundtruth
