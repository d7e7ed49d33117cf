/*
 * Renders the scores of a batch of files as an aligned text table, as CSV or as JSON. The table
 * needs two passes over the files, one to measure the name columns and one to write, while the CSV
 * is written in a single pass and the JSON nests what scores_json returns. One named toolchain
 * switches the whole table or CSV to the corpus layout; the JSON decides file by file.
 */
#include "score_table.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace groundtruth {

namespace {

// Rounds to four decimals, so 2/3 prints as 0.6667; the table and the CSV both use it and so show
// the same figures.
std::string fixed4(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.4f", v);
  return out;
}

// A function's rows only for the categories whose items belong to functions.
const std::vector<FunctionCounts>& rows_of(const CategoryScore& s, const ReportOptions& options) {
  // Static because a reference to it is returned. Both arms of the conditional are const lvalues,
  // so no vector is copied and no reference to a temporary gets out.
  static const std::vector<FunctionCounts> none;
  return options.per_function ? s.per_function : none;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string& text) {
  // Text with none of these characters goes out bare. Otherwise inner quotes are doubled, so a"b
  // becomes "a""b".
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// One file with a toolchain is enough; an empty batch is no corpus.
bool in_corpus(const std::vector<FileScores>& files) {
  return std::any_of(files.begin(), files.end(), [](const FileScores& f) { return !f.toolchain.empty(); });
}

}  // namespace

std::string format_table(const std::vector<FileScores>& files, const ReportOptions& options) {
  const bool corpus = in_corpus(files);
  std::size_t toolchain_width = std::string("toolchain").size();
  std::size_t name_width = std::string("deliverable").size();
  for (const auto& f : files) {
    toolchain_width = std::max(toolchain_width, f.toolchain.size());
    name_width = std::max(name_width, f.deliverable.size());
    // Function labels share the name column and are indented by two, hence the extra 2 in their
    // width.
    for (const auto& s : f.scores)
      for (const auto& fn : rows_of(s, options)) name_width = std::max(name_width, fn.label.size() + 2);
  }
  std::ostringstream out;
  char line[512];
  // The subtraction is unsigned and relies on the measuring pass having seen every toolchain. With
  // a width of 9, a three-letter name gets 9 - 3 + 2 = 8 spaces.
  auto start = [&](const std::string& toolchain) {
    if (corpus) out << toolchain << std::string(toolchain_width - toolchain.size() + 2, ' ');
  };
  auto row = [&](const std::string& toolchain, const std::string& first, const std::string& category,
                 const std::string& scope, const Counts& c) {
    start(toolchain);
    std::snprintf(line, sizeof line, "%-*s  %-13s  %-7s  %6zu  %6zu  %6zu  %9s  %6s  %6s\n", static_cast<int>(name_width),
                  first.c_str(), category.c_str(), scope.c_str(), c.true_positives, c.false_positives, c.false_negatives,
                  fixed4(c.precision).c_str(), fixed4(c.recall).c_str(), fixed4(c.f1).c_str());
    out << line;
  };
  start("toolchain");
  // The header's field widths must match those in row, or the titles drift off their columns.
  std::snprintf(line, sizeof line, "%-*s  %-13s  %-7s  %6s  %6s  %6s  %9s  %6s  %6s\n", static_cast<int>(name_width),
                "deliverable", "category", "scope", "tp", "fp", "fn", "precision", "recall", "F1");
  out << line;
  // Held back until the last row is out, so that notes don't break up the table.
  std::vector<std::string> notes;
  for (const auto& f : files) {
    const std::string file = corpus ? f.toolchain + "/" + f.deliverable : f.deliverable;
    for (const auto& s : f.scores) {
      row(f.toolchain, f.deliverable, to_string(s.category), to_string(s.scope), s);
      for (const auto& fn : rows_of(s, options)) row("", "  " + fn.label, "", "", fn.counts);
      const std::string about = file + " " + to_string(s.category) + ": ";
      for (const auto& d : s.diagnoses) notes.push_back(about + d);
      std::size_t after = s.missed_after_noreturn(NoReturnClass::sound) + s.missed_after_noreturn(NoReturnClass::run_time);
      // Non-returning functions use the run_time class for something else, a return path that is
      // never taken, and get their own wording below. Elsewhere 3 sound and 2 run_time misses read
      // as "5 of the misses", "3 also to a sound analysis".
      if (after && s.category != ScoreCategory::non_returning)
        notes.push_back(about + std::to_string(after) + " of the misses lie only after a call that never returns (" +
                        std::to_string(s.missed_after_noreturn(NoReturnClass::sound)) + " also to a sound analysis)");
      std::size_t returning = s.missed_after_noreturn(NoReturnClass::run_time);
      if (returning && s.category == ScoreCategory::non_returning)
        notes.push_back(about + std::to_string(returning) + " of the misses have a return path the program never takes");
    }
  }
  if (!notes.empty()) out << "\n";
  for (const auto& n : notes) out << n << "\n";
  return out.str();
}

std::string format_csv(const std::vector<FileScores>& files, const ReportOptions& options) {
  const bool corpus = in_corpus(files);
  std::ostringstream out;
  out << (corpus ? "toolchain," : "") << "deliverable,category,scope,true_positives,false_positives,false_negatives,precision,recall,f1"
      << (options.per_function ? ",function" : "") << "\n";
  // A null function marks a category's own row; its last field is then left empty, so that rows
  // keep the header's number of columns.
  auto row = [&](const FileScores& f, const CategoryScore& s, const Counts& c, const std::string* function) {
    if (corpus) out << csv_field(f.toolchain) << ",";
    out << csv_field(f.deliverable) << "," << to_string(s.category) << "," << to_string(s.scope) << ","
        << c.true_positives << "," << c.false_positives << "," << c.false_negatives << "," << fixed4(c.precision) << ","
        << fixed4(c.recall) << "," << fixed4(c.f1);
    if (options.per_function) out << "," << (function ? csv_field(*function) : "");
    out << "\n";
  };
  for (const auto& f : files) {
    for (const auto& s : f.scores) {
      row(f, s, s, nullptr);
      for (const auto& fn : rows_of(s, options)) row(f, s, fn.counts, &fn.label);
    }
  }
  return out.str();
}

std::string batch_json_text(const std::vector<FileScores>& files, const ReportOptions& options) {
  // Starts as an object so that an empty batch prints {} and not null.
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& f : files) {
    // Indexing creates the toolchain's object on first use and finds it again later, so its files
    // need not be adjacent. A deliverable repeated within one folder replaces the earlier report.
    // The facts pointer is dereferenced next and must be set.
    nlohmann::ordered_json& folder = f.toolchain.empty() ? out : out[f.toolchain];
    folder[f.deliverable] = scores_json(*f.facts, f.scores, options);
  }
  return out.dump(2) + "\n";
}

}  // namespace groundtruth
