/*
 * Draws one function's blocks by plain arithmetic: block i takes row i, and boxes and edges alike
 * get their coordinates from that row. The edges are written first, into a buffer of their own,
 * because that pass also finds how far the picture reaches to the right and which edge kinds
 * occur, and the width, height and legend depend on both. The header, boxes, buffered edges and
 * legend then follow in that order, so edges are painted over boxes.
 */
#include "block_graph_svg.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "block_graph.h"
#include "markup.h"
#include "text.h"

namespace groundtruth {

namespace {

// These are SVG units, equal to pixels at the picture's natural size, since the viewBox repeats
// its width and height.
constexpr int kLeft = 10, kTop = 10, kBoxWidth = 300, kBoxHeight = 34, kGap = 18, kArcStep = 9;

struct Stroke {
  const char* colour;
  const char* dash;  // SVG stroke-dasharray; "" for a solid line
};

// Each kind by colour and line, so that the picture also reads in grey.
Stroke stroke_of(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::branch_taken: return {"#006400", ""};
    case EdgeKind::branch_not_taken: return {"#cd0000", "5 3"};
    case EdgeKind::jump: return {"#000000", ""};
    case EdgeKind::switch_case: return {"#0000ff", ""};
    case EdgeKind::tail_jump: return {"#800080", "6 3"};
    case EdgeKind::return_: return {"#4d4d4d", "2 2"};
    case EdgeKind::fall_through: return {"#666666", "2 3"};
  }
  // The switch has no default, so a compiler can warn when a new kind is not handled; a value
  // outside the cases is drawn like a jump.
  return {"#000000", ""};
}

// An edge's path from its "d" attribute, in its kind's stroke, ending in the picture's arrow.
void edge_path(std::ostream& out, const std::string& d, EdgeKind kind, const std::string& arrow) {
  Stroke s = stroke_of(kind);
  out << "<path d=\"" << d << "\" stroke=\"" << s.colour << "\" stroke-dasharray=\"" << s.dash
      << "\" fill=\"none\" marker-end=\"url(#" << arrow << ")\" class=\"edge " << to_string(kind) << "\"/>\n";
}

// The second point is the one that gets the arrow, since edge_path sets marker-end.
std::string straight(int x1, int y1, int x2, int y2) {
  return "M" + std::to_string(x1) + " " + std::to_string(y1) + " L" + std::to_string(x2) + " " + std::to_string(y2);
}

}  // namespace

std::string block_graph_svg(const Facts& facts, const Function& f, const std::string& id) {
  const std::string arrow = id + "-arrow";
  const std::size_t n = f.blocks.size();
  // A row is 34 + 18 = 52 units high, so the tops are 10, 62, 114. Calling it with n gives the
  // first free row below the boxes, where the legend goes.
  auto top = [](std::size_t i) { return kTop + static_cast<int>(i) * (kBoxHeight + kGap); };
  // Matches exact block starts, so a target in the middle of a block is not found and its edge
  // ends at a tag.
  auto index_of = [&](uint64_t start) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < n; ++i)
      if (f.blocks[i].start == start) return i;
    return std::nullopt;
  };
  // Arcs nest by their span: a longer one bulges further out.
  int widest = 0;
  std::set<EdgeKind> drawn;
  std::ostringstream edges;
  for (std::size_t i = 0; i < n; ++i) {
    const BasicBlock& b = f.blocks[i];
    const int mid = top(i) + kBoxHeight / 2;
    for (const auto& e : b.successors) {
      drawn.insert(e.kind);
      std::optional<std::size_t> to = e.to ? index_of(*e.to) : std::nullopt;
      if (!to) {
        // A return, a tail jump or a target outside: a short arrow to a tag.
        const int x = kLeft + kBoxWidth;
        // A return leaves 28 units below the box's top and other tagged edges 6 below it, so that
        // a block with both keeps the two tags apart.
        const int y = top(i) + (e.kind == EdgeKind::return_ ? kBoxHeight - 6 : 6);
        edge_path(edges, straight(x, y, x + 26, y), e.kind, arrow);
        const Function* callee = e.to ? facts.function_starting_at(*e.to) : nullptr;
        // The first match wins: a return ignores its target, then comes the label of a function
        // starting exactly there, then the bare address, and "?" when the target is unknown.
        std::string tag = e.kind == EdgeKind::return_ ? "return" : callee ? callee->label() : e.to ? hex(*e.to) : "?";
        edges << "<text x=\"" << x + 30 << "\" y=\"" << y + 4 << "\" class=\"tag\">" << markup_escaped(tag) << "</text>\n";
        // Reckons 8 units a character: "return" needs 30 + 48 = 78, which the minimum of 140 below
        // already covers.
        widest = std::max(widest, 30 + 8 * static_cast<int>(tag.size()));
        continue;
      }
      // A jump or taken branch to the next block still becomes an arc, so it cannot hide a
      // fall-through between the same two boxes.
      if (*to == i + 1 && (e.kind == EdgeKind::fall_through || e.kind == EdgeKind::branch_not_taken)) {
        edge_path(edges, straight(kLeft + kBoxWidth / 2, top(i) + kBoxHeight, kLeft + kBoxWidth / 2, top(*to)), e.kind, arrow);
        continue;
      }
      // The indices are unsigned, so the smaller is subtracted from the larger. A block that
      // branches to itself has span 0 and still bulges by 20.
      const int span = static_cast<int>(*to > i ? *to - i : i - *to);
      // From block 1 to block 4 the span is 3 and the bulge 20 + 27 = 47; the cap at 30 rows
      // limits it to 290.
      const int bulge = 20 + kArcStep * std::min(span, 30);
      widest = std::max(widest, bulge);
      // An arc arrives 6 units above the middle when it comes from above and 6 below otherwise,
      // clear of the point where the box's own arcs leave.
      const int x = kLeft + kBoxWidth, y2 = top(*to) + kBoxHeight / 2 + (*to > i ? -6 : 6);
      std::ostringstream d;
      // Both control points lie at x + bulge, so the curve itself reaches three quarters of that,
      // and counting the full bulge in widest leaves room.
      d << "M" << x << " " << mid << " C" << x + bulge << " " << mid << ", " << x + bulge << " " << y2 << ", " << x << " " << y2;
      edge_path(edges, d.str(), e.kind, arrow);
    }
  }
  // With two blocks and three kinds the legend starts at 114 + 4 = 118 and the height is 118 + 48
  // + 8 = 174.
  const int legend_top = top(n) + 4;
  const int height = legend_top + 16 * static_cast<int>(drawn.size()) + 8;
  const int width = kLeft + kBoxWidth + std::max(widest, 140) + 20;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"blocks\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" role=\"img\" aria-label=\""
      << markup_escaped("the basic blocks of " + f.label()) << "\">\n";
  // With refX at 10 the arrow's tip, not its base, touches the end of the path.
  svg << "<defs><marker id=\"" << arrow << "\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
         "orient=\"auto-start-reverse\"><path d=\"M0 0 L10 5 L0 10 z\" fill=\"#333\"/></marker></defs>\n";
  for (std::size_t i = 0; i < n; ++i) {
    const BasicBlock& b = f.blocks[i];
    std::string fill = b.only_after_noreturn_call ? "#d9d9d9" : "#ffffff";
    std::string border = b.successors.empty() ? "#ff0000" : "#333333";
    svg << "<g class=\"block\" data-start=\"" << hex(b.start) << "\"><rect x=\"" << kLeft << "\" y=\"" << top(i)
        << "\" width=\"" << kBoxWidth << "\" height=\"" << kBoxHeight << "\" fill=\"" << fill << "\" stroke=\"" << border
        << "\"/>\n<text x=\"" << kLeft + 4 << "\" y=\"" << top(i) + 14 << "\">"
        << markup_escaped(hex(b.start) + ".." + hex(b.end) + (b.only_after_noreturn_call ? "  (after noreturn)" : ""))
        << "</text>\n<text x=\"" << kLeft + 4 << "\" y=\"" << top(i) + 28 << "\">"
        << markup_escaped(one_line(last_instruction(f, b), 42)) << "</text></g>\n";
  }
  svg << edges.str();
  int y = legend_top;
  // The samples go through edge_path too, so they cannot differ from the edges drawn. The step of
  // 16 must match the one in height, or the last lines are cut off.
  for (EdgeKind kind : drawn) {
    edge_path(svg, straight(kLeft, y + 6, kLeft + 40, y + 6), kind, arrow);
    svg << "<text x=\"" << kLeft + 48 << "\" y=\"" << y + 10 << "\" class=\"legend\">" << to_string(kind) << "</text>\n";
    y += 16;
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace groundtruth
