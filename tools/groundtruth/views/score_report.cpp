/*
 * Writes a score run as plain text. A visitor appends to a single stream as the walk calls it, so
 * the order of the calls is the order of the report: a file's scope and reading, then a block per
 * category with its counts, notes and items, then the function lines. The helpers at the end word
 * ratios, readings and the file scope, and are shared with the HTML page so that both say the
 * same.
 */
#include "score_report.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "category_traits.h"
#include "locations.h"
#include "text.h"

namespace groundtruth {

namespace {

// The words after an item in code that runs only after a call that never returns.
std::string class_suffix(ScoreCategory category, NoReturnClass c) {
  if (c == NoReturnClass::none) return "";
  // For these categories the item itself is what does or does not return, so the words are the
  // same for both classes.
  if (traits(category).marks == NoReturnMarks::return_path) return " (has a return path the program never takes)";
  return c == NoReturnClass::sound ? " (only after a call that never returns)"
                                   : " (only after a call that never returns at run time)";
}

// One line for the pairs and for each function. With 3 right, 1 false and 2 missed, F1 is 6 / (6 +
// 1 + 2), shown as 0.6667.
std::string counts_line(const Counts& c) {
  return "true positives " + std::to_string(c.true_positives) + ", false positives " +
         std::to_string(c.false_positives) + ", false negatives " + std::to_string(c.false_negatives) + ", F1 " +
         ratio_text(c.f1);
}

// False for an empty list, which begin_file handles on its own.
bool any_in(const std::vector<CategoryScore>& scores, ScoreScope scope) {
  return std::any_of(scores.begin(), scores.end(), [&](const CategoryScore& s) { return s.scope == scope; });
}

// Names come in the order of the scores.
std::string categories_in(const std::vector<CategoryScore>& scores, ScoreScope scope) {
  std::vector<std::string> names;
  for (const auto& s : scores)
    if (s.scope == scope) names.push_back(to_string(s.category));
  return join(names);
}

// Writes nothing when there is nothing to tell. Categories marked by return path get up to two
// lines, each naming the reading that would score the other way; the rest share one line of
// totals.
void noreturn_counts(std::ostream& out, const CategoryScore& s) {
  if (traits(s.category).marks == NoReturnMarks::return_path) {
    // Counts only the run-time class, the one on which the two readings disagree.
    if (std::size_t returning = s.missed_after_noreturn(NoReturnClass::run_time))
      out << "missed with a return path the program never takes: " << returning
          << " (a sound analysis finds them returning; --reading sound scores by that)\n";
    if (std::size_t returning = s.false_after_noreturn(NoReturnClass::run_time))
      out << "false with a return path the program never takes: " << returning
          << " (they never return at run time; --reading run-time scores by that)\n";
    // Keeps these categories from the line below, whose words are about code after a call.
    return;
  }
  const std::size_t missed = s.missed_after_noreturn();
  const std::size_t false_there = s.false_after_noreturn();
  if (missed + false_there == 0) return;
  out << "only after a call that never returns: missed " << missed;
  // The sound count is a part of the total before it, as in "missed 3 (1 also to a sound
  // analysis)"; it is left out when nothing was missed.
  if (missed) out << " (" << s.missed_after_noreturn(NoReturnClass::sound) << " also to a sound analysis)";
  out << ", false " << false_there << "\n";
}

// Begins with a comma because it follows the closing bracket of the byte difference.
const char* wrong_end_suffix(NoReturnClass c) {
  switch (c) {
    case NoReturnClass::none: return "";
    case NoReturnClass::sound: return ", listed as ending at a call that never returns";
    case NoReturnClass::run_time: return ", listed as ending at a call that never returns at run time";
  }
  return "";
}

// Keeps nothing between calls but the text so far, so files and categories simply follow one
// another.
class ReportText : public ScoreRunFormat {
 public:
  explicit ReportText(const ReportOptions& options) : options_(options) {}

  void begin_file(const ScoredFile& file) override {
    const auto& scores = file.categories;
    AddressRange range = scored_range(*file.facts);
    // Which categories each scope scored is said only when both are used.
    const bool mixed = any_in(scores, ScoreScope::program) && any_in(scores, ScoreScope::file);
    // A file without any category scored still gets this line, so its report is never empty.
    if (scores.empty() || any_in(scores, ScoreScope::program))
      out_ << "scope program" << (mixed ? " (" + categories_in(scores, ScoreScope::program) + ")" : "") << ": "
           << hex(range.start) << ".." << hex(range.end) << " (first function start to the end of number)\n";
    if (any_in(scores, ScoreScope::file))
      out_ << "scope file" << (mixed ? " (" + categories_in(scores, ScoreScope::file) + ")" : "") << ": "
           << file_scope_text(*file.facts) << "\n";
    // One line for the file, taken from its first category; front() needs the list not to be
    // empty.
    if (!scores.empty()) out_ << reading_text(scores.front().reading) << "\n";
  }

  void category(const ScoredFile&, const CategoryScore& s) override {
    const CategoryTraits& t = traits(s.category);
    out_ << "\n" << t.name << (s.scope == ScoreScope::file ? " (scope file)" : "") << ":\n";
    out_ << "true positives:  " << s.true_positives << "\n";
    out_ << "false positives: " << s.false_positives << "\n";
    out_ << "false negatives: " << s.false_negatives << "\n";
    out_ << "precision: " << ratio_text(s.precision) << "\n";
    out_ << "recall:    " << ratio_text(s.recall) << "\n";
    out_ << "F1:        " << ratio_text(s.f1) << "\n";
    // Printed even when zero, unlike the notes below, but only for categories whose items have an
    // end.
    if (has_ends(s.category)) out_ << "right starts with a wrong end: " << s.wrong_ends.size() << "\n";
    out_ << "ignored (outside the scored range): " << s.ignored << "\n";
    // Either side alone is enough: the list may name unreached items while the truth has none, or
    // the reverse.
    if (!s.unreached.empty() || s.unreached_truth)
      out_ << "not reached by a sound analysis, not scored: listed " << s.unreached.size() << ", of the truth "
           << s.unreached_truth << "\n";
    if (s.duplicates) out_ << "duplicate lines: " << s.duplicates << "\n";
    // The category's traits supply the words on both sides of the number.
    if (s.read_through_alias) out_ << t.alias.note_before << s.read_through_alias << t.alias.note_after << "\n";
    if (s.pairs) out_ << "(dispatch, target) pairs: " << counts_line(*s.pairs) << "\n";
    noreturn_counts(out_, s);
    for (const auto& d : s.diagnoses) out_ << "diagnosis: " << d << "\n";
    for (const auto& m : s.missed)
      out_ << "missed: " << m.item << " " << m.where << class_suffix(s.category, m.after_noreturn) << "\n";
    for (const auto& f : s.false_items)
      out_ << "false: " << f.item << " " << f.where << class_suffix(s.category, f.after_noreturn) << "\n";
    for (const auto& i : s.ignored_items) out_ << "ignored: " << i.item << " " << i.where << "\n";
    for (const auto& u : s.unreached) out_ << "not reached: " << u.item << " " << u.where << "\n";
    for (const auto& w : s.wrong_ends) {
      // The difference is taken unsigned and then read as signed, so an end listed too early comes
      // out negative: 0x1010 against 0x1020 gives -16. Only a positive one needs its sign added.
      int64_t off = static_cast<int64_t>(w.listed_end - w.end);
      out_ << "wrong end: " << hex(w.start) << " " << w.function << " listed " << hex(w.listed_end) << ", ends at "
           << hex(w.end) << " (" << (off > 0 ? "+" : "") << off << " bytes)" << wrong_end_suffix(w.after_noreturn) << "\n";
    }
    // Must stay the last line of the block, as the lines function() writes belong under it.
    if (options_.per_function && !s.per_function.empty()) out_ << "per function:\n";
  }

  void function(const ScoredFile&, const CategoryScore&, const FunctionCounts& f) override {
    out_ << "  " << f.label << ": " << counts_line(f.counts) << "\n";
  }

  std::string text() const { return out_.str(); }

 private:
  // A copy, so the visitor does not depend on the caller's object.
  ReportOptions options_;
  std::ostringstream out_;
};

}  // namespace

// Four decimals, rounded: 0.99996 prints as "1.0000", so that text alone does not prove a perfect
// score. An absent ratio is told apart from 0.0000.
std::string ratio_text(std::optional<double> r) {
  if (!r) return "n/a";
  char out[32];
  std::snprintf(out, sizeof out, "%.4f", *r);
  return out;
}

// Every value other than sound is worded as run-time, so a third reading would need its own branch
// here.
std::string reading_text(ScoreReading reading) {
  if (reading == ScoreReading::sound)
    return "reading sound: the non-returning functions are only those without a path to a return; the code after "
           "their calls is not reached, neither missed nor false";
  return "reading run-time: the non-returning functions are those the program never comes back from when it runs; "
         "the code after their calls is scored as the file holds it, and marked";
}

// In the order of the file's section table as loaded; names that occur twice are kept twice, and
// file_scope_text counts them so.
std::vector<std::string> sections_scored(const Facts& facts) {
  std::vector<std::string> out;
  for (const auto& s : facts.file().sections)
    if (scored_in_file_scope(s)) out.push_back(s.name);
  return out;
}

std::string file_scope_text(const Facts& facts) {
  // Which executable sections a file has differs by C library; their count
  // says what the scope is, and the JSON names them.
  std::size_t sections = sections_scored(facts).size();
  // When the truth itself comes from the call-frame entries, the text adds that a list of those
  // entries must score 1.0000, so that nobody takes such a score for a result. Other sources are
  // just named.
  return std::to_string(facts.file_functions().size()) + " functions of " + std::to_string(sections) +
         (sections == 1 ? " executable section" : " executable sections") + ", from the " +
         (facts.file_functions_from() == FileFunctionsFrom::call_frames
              ? std::string("file's call-frame entries (a list of those entries scores 1.0000 by construction; "
                            "--symbols TWIN scores against the twin's symbol table)")
              : to_string(facts.file_functions_from()));
}

// The text is read only after the walk has returned, when the last block is complete.
std::string score_report_text(const ScoreRun& run, const ReportOptions& options) {
  ReportText format(options);
  walk(run, options, format);
  return format.text();
}

}  // namespace groundtruth
