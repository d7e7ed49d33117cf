/*
 * Writes quoted DOT strings and the legend's cluster, with the legend's names and labels quoted by
 * dot_string.
 */
#include "dot_text.h"

namespace groundtruth {

std::string dot_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    // A DOT escape such as \n is doubled too and would show as text, so a caller that wants a line
    // break inserts it after escaping.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string dot_string(const std::string& text) { return "\"" + dot_escaped(text) + "\""; }

void write_legend(std::ostream& dot, const std::vector<LegendLine>& lines, const LegendFonts& fonts) {
  if (lines.empty()) return;
  dot << "  subgraph \"cluster_legend\" {\n";
  dot << "    label=\"legend\"; style=rounded; color=gray60; " << fonts.box << "fontsize=10;\n";
  dot << "    node [shape=plaintext, " << fonts.nodes << "label=\"\", width=1.3, height=0.2];\n";
  for (const LegendLine& line : lines) {
    // DOT identifies nodes by name; the prefix keeps these apart from the drawing's own.
    std::string from = "legend: " + line.kind;
    dot << "    " << dot_string(from) << " -> " << dot_string(from + " (to)") << " [label=" << dot_string(line.label)
        << ", " << line.attributes << "];\n";
  }
  dot << "  }\n";
}

}  // namespace groundtruth
