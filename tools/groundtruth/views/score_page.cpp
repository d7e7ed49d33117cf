/*
 * Builds one HTML page from a walk over a score run. The walk's callbacks feed a visitor that
 * appends to two streams, one for the index row of each file and one for the file sections, and
 * html() joins them once the walk is done. begin_file opens an index row and a category table,
 * category() fills both, and end_file closes them before it writes the legend and the code tables.
 * There, each scored item becomes a mark, placed by its first address in the row of that address
 * and the column of its category.
 */
#include "score_page.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "block_graph_svg.h"
#include "category_traits.h"
#include "locations.h"
#include "markup.h"
#include "score_report.h"
#include "text.h"

namespace groundtruth {

namespace {

// One kind for each item list of a CategoryScore; functions() pairs list and kind.
enum class MarkKind { right, missed, false_item, ignored, not_reached };

// All three point to string literals, and the legend writes them unescaped, so they must stay free
// of markup characters.
struct MarkStyle {
  const char* css;    // the mark's class
  const char* glyph;  // what it shows
  const char* words;  // what it means
};

// The css names must match the `.mark.` rules in kStyle. The glyphs must come out as UTF-8, which
// is the charset the page declares.
MarkStyle style_of(MarkKind kind) {
  switch (kind) {
    case MarkKind::right: return {"right", "\u2713", "right"};
    case MarkKind::missed: return {"missed", "\u25cb", "missed"};
    case MarkKind::false_item: return {"false", "\u2717", "false"};
    case MarkKind::ignored: return {"ignored", "\u2013", "ignored"};
    case MarkKind::not_reached: return {"not-reached", "\u2205", "not reached by a sound analysis, not scored"};
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return {"", "", ""};
}

// Holds a pointer into the category's item lists, so a Mark is good only while the run it came
// from is alive and unchanged.
struct Mark {
  MarkKind kind;
  ScoreCategory category;
  const ScoredItem* item;
};

// `after-noreturn` styles both a row (grey) and a mark (dashed outline), while `.mark.after` is
// the triangle in the "after" column.
constexpr const char* kStyle = R"css(
body { font-family: sans-serif; margin: 1em 2em; color: #111; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; vertical-align: top; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
table.code td { border: none; border-bottom: 1px solid #eee; font-family: monospace; white-space: pre; }
table.code tr.after-noreturn td { background: #ececec; }
table.code tr.not-an-instruction td.insn { color: #a00; font-style: italic; }
.function { margin: 1.5em 0; }
.pair { display: flex; gap: 2em; align-items: flex-start; }
.graph { position: sticky; top: 0; }
.mark { display: inline-block; min-width: 1.2em; text-align: center; font-weight: bold; border-radius: 3px; }
.mark.right { color: #fff; background: #1a7f37; }
.mark.missed { color: #fff; background: #d4760a; }
.mark.false { color: #fff; background: #c62828; }
.mark.ignored { color: #333; background: #ccc; }
.mark.not-reached { color: #fff; background: #5c6b8a; }
.mark.after-noreturn { outline: 2px dashed #7b1fa2; }
.mark.after { color: #7b1fa2; background: none; }
svg.blocks text { font-family: monospace; font-size: 11px; }
svg.blocks text.tag, svg.blocks text.legend { font-family: sans-serif; }
)css";

// For text that may hold markup characters, such as names, items and places; fixed words and
// category names are written as they are.
std::string e(const std::string& text) { return markup_escaped(text); }

// A right item in code after a call that never returns gets the classes "mark right
// after-noreturn": the outline adds to the kind's colour and does not replace it. The title
// carries the item and its place, hence the escaping.
std::string mark_html(const Mark& m) {
  MarkStyle s = style_of(m.kind);
  std::string css = std::string("mark ") + s.css + (m.item->after_noreturn != NoReturnClass::none ? " after-noreturn" : "");
  return "<span class=\"" + css + "\" data-category=\"" + to_string(m.category) + "\" title=\"" +
         e(std::string(to_string(m.category)) + " " + s.words + ": " + m.item->item + " " + m.item->where) + "\">" +
         s.glyph + "</span>";
}

// The mark of code that runs only after a call that never returns.
std::string after_html(NoReturnClass c) {
  // Empty for ordinary code, so callers can append the result without a test.
  if (c == NoReturnClass::none) return "";
  const char* which = c == NoReturnClass::sound ? "sound" : "run-time";
  const char* words = c == NoReturnClass::sound ? "only after a call that never returns (a sound analysis finds it too)"
                                                : "only after a call that never returns at run time";
  return std::string("<span class=\"mark after ") + which + "\" title=\"" + words + "\">\u25b2</span>";
}

// A ratio of nothing shows as "n/a" in the cell, not as zero.
std::string ratio_cell(std::optional<double> r) { return "<td class=\"number\">" + ratio_text(r) + "</td>"; }

// The streams, warnings_ and files_ grow over the whole run; id_ and diagnoses_ belong to the file
// being walked and are set anew by begin_file.
class Page : public ScoreRunFormat {
 public:
  // Goes by the form of the run, not by a count, so a folder that holds a single file still gets
  // the index table.
  explicit Page(const ScoreRun& run) : many_(run.form != RunForm::one_file) {}

  void begin_file(const ScoredFile& file) override {
    // Numbered rather than named, so that the same deliverable under two toolchains gets two
    // anchors: file-0, file-1.
    id_ = "file-" + std::to_string(files_++);
    const std::string label = file_label(file);
    // The last cell stays open: category() adds its F1 to it and end_file closes the row.
    index_ << "<tr><td>" << e(file.toolchain) << "</td><td><a href=\"#" << id_ << "\">" << e(file.deliverable)
           << "</a></td><td>";
    // Keeps the first file's label; html() shows it only for a run of one file.
    if (title_.empty()) title_ = label;
    body_ << "<section class=\"file\" id=\"" << id_ << "\">\n<h2>" << e(label) << "</h2>\n";
    const AddressRange range = scored_range(*file.facts);
    body_ << "<p>scope program: " << hex(range.start) << ".." << hex(range.end)
          << " (first function start to the end of number)";
    if (std::any_of(file.categories.begin(), file.categories.end(),
                    [](const CategoryScore& s) { return s.scope == ScoreScope::file; }))
      body_ << "<br>scope file: " << e(file_scope_text(*file.facts));
    // The first category's reading stands for the file's in this line; the test keeps front() off
    // an empty list.
    if (!file.categories.empty()) body_ << "<br>" << e(reading_text(file.categories.front().reading));
    body_ << "</p>\n<table class=\"categories\"><tr><th>category</th><th>scope</th><th>reading</th><th>right</th>"
             "<th>false</th><th>missed</th><th>precision</th><th>recall</th><th>F1</th><th>ignored</th>"
             "<th>not reached</th></tr>\n";
    // Without this the previous file's diagnoses would show up under this one.
    diagnoses_.clear();
  }

  void category(const ScoredFile&, const CategoryScore& s) override {
    body_ << "<tr class=\"category\" data-category=\"" << to_string(s.category) << "\"><td>" << to_string(s.category)
          << "</td><td>" << to_string(s.scope) << "</td><td>" << to_string(s.reading) << "</td><td class=\"number\">"
          << s.true_positives << "</td><td class=\"number\">" << s.false_positives << "</td><td class=\"number\">"
          << s.false_negatives << "</td>" << ratio_cell(s.precision) << ratio_cell(s.recall) << ratio_cell(s.f1)
          << "<td class=\"number\">" << s.ignored << "</td><td class=\"number\">" << s.unreached.size() << "</td></tr>\n";
    // Held back because the table is still open here; end_file lists them below it.
    for (const auto& d : s.diagnoses) diagnoses_.push_back(std::string(to_string(s.category)) + ": " + d);
    index_ << to_string(s.category) << " F1 " << ratio_text(s.f1) << "<br>";
  }

  // The order matters: the table must be closed before the list, legend and functions, and the
  // section last.
  void end_file(const ScoredFile& file) override {
    index_ << "</td></tr>\n";
    body_ << "</table>\n";
    if (!diagnoses_.empty()) {
      body_ << "<ul class=\"diagnoses\">";
      for (const auto& d : diagnoses_) body_ << "<li>diagnosis: " << e(d) << "</li>";
      body_ << "</ul>\n";
    }
    legend();
    functions(file);
    body_ << "</section>\n";
  }

  // What the run warned of stands on the page too, above the files.
  void end_run(const ScoreRun& run) override {
    // By now the sections are already in body_, so the warnings are kept apart for html() to put
    // in front.
    for (const auto& w : run.warnings) warnings_.push_back(w.file + ": " + w.text);
  }

  // Call it after the walk, when each opened row and section has been closed. index_ is filled for
  // a single file too, but is printed only for a run of many.
  std::string html() const {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        << e("groundtruth score: " + (many_ ? std::to_string(files_) + " files" : title_)) << "</title>\n<style>"
        << kStyle << "</style>\n</head>\n<body>\n<h1>" << e(many_ ? "groundtruth score" : "groundtruth score: " + title_)
        << "</h1>\n";
    if (!warnings_.empty()) {
      out << "<ul class=\"warnings\">";
      for (const auto& w : warnings_) out << "<li>warning: " << e(w) << "</li>";
      out << "</ul>\n";
    }
    if (many_)
      out << "<table class=\"files\"><tr><th>toolchain</th><th>deliverable</th><th>categories</th></tr>\n"
          << index_.str() << "</table>\n";
    out << body_.str() << "</body>\n</html>\n";
    return out.str();
  }

 private:
  void legend() {
    body_ << "<p class=\"legend\">";
    for (MarkKind k : {MarkKind::right, MarkKind::missed, MarkKind::false_item, MarkKind::ignored, MarkKind::not_reached}) {
      MarkStyle s = style_of(k);
      body_ << "<span class=\"key " << s.css << "\"><span class=\"mark " << s.css << "\">" << s.glyph << "</span> "
            << s.words << "</span> &nbsp; ";
    }
    // This sample repeats the class and glyph of MarkKind::right by hand, so a change in style_of
    // must be made here as well.
    body_ << after_html(NoReturnClass::sound) << " code only after a call that never returns; "
          << "an item there: <span class=\"mark right after-noreturn\">\u2713</span></p>\n";
  }

  // Sorts the marks into in_function[function][address][category column], a list per cell since
  // several items can start at one address. Items whose first address is in no function go to the
  // table at the end.
  void functions(const ScoredFile& file) {
    const Facts& facts = *file.facts;
    const std::size_t columns = file.categories.size();
    // Each mark by the function its first address lies in, then by that address.
    std::vector<std::map<uint64_t, std::vector<std::vector<Mark>>>> in_function(facts.functions().size());
    std::vector<std::pair<uint64_t, Mark>> elsewhere;
    for (std::size_t c = 0; c < columns; ++c) {
      const CategoryScore& s = file.categories[c];
      auto add = [&](const std::vector<ScoredItem>& items, MarkKind kind) {
        for (const auto& item : items) {
          Mark m{kind, s.category, &item};
          // Only the first address decides, so an item that runs on into another function is
          // marked once, where it starts.
          const Function* f = facts.function_containing(item.first);
          if (f == nullptr) {
            elsewhere.push_back({item.first, m});
            continue;
          }
          auto& row = in_function[index_of(f->id)][item.first];
          // Gives a new row its full width and does nothing to an old one. function() reads every
          // column of a row, also those without a mark.
          row.resize(columns);
          row[c].push_back(m);
        }
      };
      // The order of these calls is the order of the marks within a cell.
      add(s.right, MarkKind::right);
      add(s.missed, MarkKind::missed);
      add(s.false_items, MarkKind::false_item);
      add(s.ignored_items, MarkKind::ignored);
      add(s.unreached, MarkKind::not_reached);
    }
    // Functions without marks are printed too, with an empty map.
    for (const auto& f : facts.functions()) function(file, f, in_function[index_of(f.id)]);
    if (elsewhere.empty()) return;
    // Stable, so items at one address stay in category order, and within a category in the order
    // of the add calls.
    std::stable_sort(elsewhere.begin(), elsewhere.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    body_ << "<section class=\"elsewhere\"><h3>Outside the program's functions</h3>\n<table class=\"elsewhere\"><tr>"
             "<th>address</th><th>category</th><th>mark</th><th>item</th><th>what lies there</th></tr>\n";
    for (const auto& [address, m] : elsewhere)
      body_ << "<tr><td>" << hex(address) << "</td><td>" << to_string(m.category) << "</td><td>" << mark_html(m)
            << "</td><td>" << e(m.item->item) << "</td><td>" << e(m.item->where) << "</td></tr>\n";
    body_ << "</table></section>\n";
  }

  // An overload private to the page, not the walk's callback of the same name, whose parameters
  // differ. Writes the counts, the code table and the block picture of one function.
  void function(const ScoredFile& file, const Function& f, const std::map<uint64_t, std::vector<std::vector<Mark>>>& marks) {
    const Facts& facts = *file.facts;
    // The file's id comes first because functions of different files may start at the same
    // address.
    const std::string id = id_ + "-" + hex(f.start);
    body_ << "<section class=\"function\" id=\"" << id << "\">\n<h3>" << e(f.label()) << " " << hex(f.start) << ".."
          << hex(f.end) << "</h3>\n";
    std::string counts;
    // A category that has no counts for this function adds nothing to the line.
    for (const auto& s : file.categories)
      for (const auto& fc : s.per_function)
        if (fc.function == f.id)
          counts += std::string(counts.empty() ? "" : "; ") + to_string(s.category) + ": " +
                    std::to_string(fc.counts.true_positives) + " right, " + std::to_string(fc.counts.false_positives) +
                    " false, " + std::to_string(fc.counts.false_negatives) + " missed, F1 " + ratio_text(fc.counts.f1);
    if (!counts.empty()) body_ << "<p class=\"counts\">" << e(counts) << "</p>\n";
    body_ << "<div class=\"pair\"><table class=\"code\"><tr><th>address</th><th>instruction</th><th title=\"only after a "
             "call that never returns\">after</th>";
    for (const auto& s : file.categories) body_ << "<th>" << to_string(s.category) << "</th>";
    body_ << "</tr>\n";
    // Every instruction, and every address a mark stands at that starts none.
    auto next_mark = marks.begin();
    // Writes one table row and, if the next mark stands at `at`, uses it up. The loops below rely
    // on that step to come to an end.
    auto row = [&](uint64_t at, const Instruction* in) {
      const NoReturnClass after = after_noreturn_at(facts, at);
      std::string css = after != NoReturnClass::none ? "after-noreturn" : "";
      // Both can apply, giving "after-noreturn not-an-instruction"; the space is added only then.
      if (!in) css += css.empty() ? "not-an-instruction" : " not-an-instruction";
      body_ << "<tr" << (css.empty() ? "" : " class=\"" + css + "\"") << " data-at=\"" << hex(at) << "\"><td>"
            << hex(at) << "</td><td class=\"insn\">" << (in ? e(describe(*in)) : "(not the start of an instruction)")
            << "</td><td>" << after_html(after) << "</td>";
      const std::vector<std::vector<Mark>>* here = nullptr;
      // Takes the address of the current entry's cells, then moves on; the map is not changed, so
      // the pointer holds.
      if (next_mark != marks.end() && next_mark->first == at) here = &(next_mark++)->second;
      for (std::size_t c = 0; c < file.categories.size(); ++c) {
        body_ << "<td>";
        if (here)
          for (const Mark& m : (*here)[c]) body_ << mark_html(m);
        body_ << "</td>";
      }
      body_ << "</tr>\n";
    };
    // Merges two sequences sorted by address, so f.code must be in ascending order. With
    // instructions at 0x10 and 0x14 and a mark at 0x12, the rows come out as 0x10, 0x12, 0x14.
    // Marks past the last instruction follow after the loop.
    for (const auto& in : f.code) {
      while (next_mark != marks.end() && next_mark->first < in.address) row(next_mark->first, nullptr);
      row(in.address, &in);
    }
    while (next_mark != marks.end()) row(next_mark->first, nullptr);
    // The picture gets the section's id, which is unique on the page.
    body_ << "</table>\n<div class=\"graph\">" << block_graph_svg(facts, f, id) << "</div></div>\n</section>\n";
  }

  bool many_;
  // Files begun so far, and so also the number in the next file's id.
  std::size_t files_ = 0;
  std::string id_;
  std::string title_;
  // Already prefixed with their category's name, not yet escaped.
  std::vector<std::string> diagnoses_;
  std::vector<std::string> warnings_;
  std::ostringstream index_;
  std::ostringstream body_;
};

}  // namespace

// The page keeps no pointer into the run in what it returns; `run` need only live through this
// call.
std::string score_page_html(const ScoreRun& run, const ReportOptions& options) {
  Page page(run);
  walk(run, options, page);
  return page.html();
}

}  // namespace groundtruth
