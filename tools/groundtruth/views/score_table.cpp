/*
 * Renders a score run as an aligned text table or as CSV. Each entry point builds a format from
 * the run, lets walk() call it back row by row, and returns the text gathered in its stream. Table
 * sizes its columns in the constructor, since rows are written as they arrive and can't be widened
 * later. It also holds notes back until the run ends, while Csv writes rows only.
 */
#include "score_table.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "category_traits.h"
#include "score_report.h"

namespace groundtruth {

namespace {

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  // Quotes inside the field are doubled, so a"b comes out as "a""b".
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A ratio of nothing is an empty field.
std::string ratio_field(std::optional<double> r) { return r ? ratio_text(r) : ""; }

// What the table says after its rows of a category's score.
void notes_of(const ScoredFile& file, const CategoryScore& s, std::vector<std::string>& notes) {
  const std::string about = file_label(file) + " " + to_string(s.category) + ": ";
  if (s.scope == ScoreScope::file && file.facts->file_functions_from() == FileFunctionsFrom::call_frames)
    notes.push_back(about + "the file scope's truth is the file's own call-frame entries (no symbols, no twin): a list of "
                            "those entries scores 1.0000 by construction");
  for (const auto& d : s.diagnoses) notes.push_back(about + d);
  // Categories marked by return path count only the run_time misses. The others count without
  // naming a class, then give the sound share in brackets. A count of zero adds no note.
  if (traits(s.category).marks == NoReturnMarks::return_path) {
    if (std::size_t returning = s.missed_after_noreturn(NoReturnClass::run_time))
      notes.push_back(about + std::to_string(returning) + " of the misses have a return path the program never takes");
  } else if (std::size_t after = s.missed_after_noreturn()) {
    notes.push_back(about + std::to_string(after) + " of the misses lie only after a call that never returns (" +
                    std::to_string(s.missed_after_noreturn(NoReturnClass::sound)) + " also to a sound analysis)");
  }
}

// Builds the padded table; the header goes out in the constructor, so both widths must be final
// before start() and line() are first called.
class Table : public ScoreRunFormat {
 public:
  Table(const ScoreRun& run, const ReportOptions& options) : corpus_(run.form == RunForm::corpus) {
    for (const auto& f : run.files) {
      toolchain_width_ = std::max(toolchain_width_, f.toolchain.size());
      name_width_ = std::max(name_width_, f.deliverable.size());
      // Function labels share the deliverable column, and the 2 is the indent function() puts
      // before them: "main" needs 6 characters.
      if (options.per_function)
        for (const auto& s : f.categories)
          for (const auto& fn : s.per_function) name_width_ = std::max(name_width_, fn.label.size() + 2);
    }
    start("toolchain");
    line("%-*s  %-13s  %-7s  %-8s  %6s  %6s  %6s  %9s  %6s  %6s\n", "deliverable", "category", "scope", "reading",
         "tp", "fp", "fn", "precision", "recall", "F1");
  }
  void category(const ScoredFile& file, const CategoryScore& s) override {
    row(file.toolchain, file.deliverable, to_string(s.category), to_string(s.scope), to_string(s.reading), s);
    // Notes wait in notes_ so that they don't break up the rows; end_run() prints them after a
    // blank line.
    notes_of(file, s, notes_);
  }
  void function(const ScoredFile&, const CategoryScore&, const FunctionCounts& f) override {
    // The empty toolchain still pads its column in a corpus, which keeps function rows aligned
    // under their category.
    row("", "  " + f.label, "", "", "", f.counts);
  }
  void end_run(const ScoreRun&) override {
    if (!notes_.empty()) out_ << "\n";
    for (const auto& n : notes_) out_ << n << "\n";
  }
  std::string text() const { return out_.str(); }

 private:
  void start(const std::string& toolchain) {
    // The subtraction is unsigned, so no toolchain may be longer than the measured width. With a
    // width of 9, "toolchain" gets 2 spaces and an empty name 11.
    if (corpus_) out_ << toolchain << std::string(toolchain_width_ - toolchain.size() + 2, ' ');
  }
  template <typename... Fields>
  void line(const char* format, const Fields&... fields) {
    char text[512];
    // Each format must begin with %-*s: the star takes the name width, which printf reads as an
    // int, hence the cast.
    std::snprintf(text, sizeof text, format, static_cast<int>(name_width_), fields...);
    out_ << text;
  }
  void row(const std::string& toolchain, const std::string& first, const std::string& category, const std::string& scope,
           const std::string& reading, const Counts& c) {
    start(toolchain);
    // These widths must match the header's in the constructor, or the columns drift apart.
    line("%-*s  %-13s  %-7s  %-8s  %6zu  %6zu  %6zu  %9s  %6s  %6s\n", first.c_str(), category.c_str(), scope.c_str(),
         reading.c_str(), c.true_positives, c.false_positives, c.false_negatives, ratio_text(c.precision).c_str(),
         ratio_text(c.recall).c_str(), ratio_text(c.f1).c_str());
  }

  bool corpus_;
  // Both widths start at their heading's length, so the heading fits even when all names are
  // shorter.
  std::size_t toolchain_width_ = std::string("toolchain").size();
  std::size_t name_width_ = std::string("deliverable").size();
  std::vector<std::string> notes_;
  std::ostringstream out_;
};

// Writes one CSV line per callback; corpus_ and per_function_ decide the optional columns for
// header and rows alike, so the two stay in step.
class Csv : public ScoreRunFormat {
 public:
  Csv(const ScoreRun& run, const ReportOptions& options)
      : corpus_(run.form == RunForm::corpus), per_function_(options.per_function) {
    out_ << (corpus_ ? "toolchain," : "")
         << "deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1"
         << (per_function_ ? ",function" : "") << "\n";
  }
  // The score serves as its own counts here, and the null function leaves the last column empty.
  void category(const ScoredFile& file, const CategoryScore& s) override { row(file, s, s, nullptr); }
  void function(const ScoredFile& file, const CategoryScore& s, const FunctionCounts& f) override {
    row(file, s, f.counts, &f.label);
  }
  std::string text() const { return out_.str(); }

 private:
  void row(const ScoredFile& f, const CategoryScore& s, const Counts& c, const std::string* function) {
    if (corpus_) out_ << csv_field(f.toolchain) << ",";
    out_ << csv_field(f.deliverable) << "," << to_string(s.category) << "," << to_string(s.scope) << ","
         << to_string(s.reading) << "," << c.true_positives << "," << c.false_positives << "," << c.false_negatives
         << "," << ratio_field(c.precision) << "," << ratio_field(c.recall) << "," << ratio_field(c.f1);
    // The comma is written even without a function, so category rows have as many fields as
    // function rows.
    if (per_function_) out_ << "," << (function ? csv_field(*function) : "");
    out_ << "\n";
  }

  bool corpus_;
  bool per_function_;
  std::ostringstream out_;
};

}  // namespace

std::string score_table_text(const ScoreRun& run, const ReportOptions& options) {
  Table format(run, options);
  walk(run, options, format);
  return format.text();
}

std::string score_csv(const ScoreRun& run, const ReportOptions& options) {
  Csv format(run, options);
  walk(run, options, format);
  return format.text();
}

}  // namespace groundtruth
