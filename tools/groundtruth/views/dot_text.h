// What the DOT drawings (the call graph, one function's blocks) share: their
// strings, quoted and escaped one way, and the legend that says what their
// lines mean.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace groundtruth {

// Text inside a DOT string: quotes and backslashes escaped. The program's
// names need no escaping, but a file's names are not ours to trust.
std::string dot_escaped(const std::string& text);
// The same as a DOT string, in its quotes.
std::string dot_string(const std::string& text);

// One kind of line the drawing holds: its name, the label it carries and its
// DOT attributes.
struct LegendLine {
  std::string kind;
  std::string label;
  std::string attributes;
};

// The font settings the legend's box and its nodes take from their drawing:
// DOT attributes, each with its separator, or "".
struct LegendFonts {
  std::string box;    // e.g. "fontname=\"Helvetica\"; "
  std::string nodes;  // e.g. "fontsize=10, "
};

// One line of each kind, between two small nodes of its own, in a box of its
// own; nothing when there is none.
void write_legend(std::ostream& dot, const std::vector<LegendLine>& lines, const LegendFonts& fonts);

}  // namespace groundtruth
