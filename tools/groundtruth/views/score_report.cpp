/*
 * Renders finished category scores for a reader, as plain text or as ordered JSON; nothing here
 * scores anything or changes a score. Both forms walk the scores in the order given, one block or
 * one member a category, and share the helpers that name a no-return class, pick the executable
 * sections and sum the class counts. The facts supply only the surroundings: the scored range, the
 * file's functions and sections, and function starts. They must therefore be the facts the scores
 * were made from. Text leaves out most lines that would say zero, while JSON keeps its zeros so
 * that a program finds the same members each time.
 */
#include "score_report.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iomanip>
#include <sstream>

#include "text.h"

namespace groundtruth {

namespace {

using nlohmann::ordered_json;

// The words after an item in code that runs only after a call that never returns.
std::string class_suffix(ScoreCategory category, NoReturnClass c) {
  // Empty for an unmarked item, so callers append the suffix without a test. The non-returning
  // category is asked about before the class is: there any mark means a kept return path, not a
  // place after a call.
  if (c == NoReturnClass::none) return "";
  if (category == ScoreCategory::non_returning) return " (has a return path the program never takes)";
  return c == NoReturnClass::sound ? " (only after a call that never returns)"
                                   : " (only after a call that never returns at run time)";
}

// Null stands for no class. Callers test the pointer before they build a JSON value from it,
// because a JSON string cannot be made from a null pointer.
const char* class_json(NoReturnClass c) {
  switch (c) {
    case NoReturnClass::none: return nullptr;
    case NoReturnClass::sound: return "sound";
    case NoReturnClass::run_time: return "run-time";
  }
  return nullptr;
}

// Four fixed decimals: 2/3 gives 0.6667. Rounding can hide a single miss, since 0.99996 prints as
// 1.0000, so exact readers want the counts or the JSON, which keeps the unrounded double. The
// local stream keeps the fixed format from sticking to the report's own stream.
std::string ratio_text(double r) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(4) << r;
  return out.str();
}

std::string counts_line(const Counts& c) {
  return "true positives " + std::to_string(c.true_positives) + ", false positives " +
         std::to_string(c.false_positives) + ", false negatives " + std::to_string(c.false_negatives) + ", F1 " +
         ratio_text(c.f1);
}

// The scope line's section count and the JSON's section names both come from here, so the two
// reports cannot disagree on what was covered.
std::vector<std::string> sections_scored(const Facts& facts) {
  std::vector<std::string> out;
  for (const auto& s : facts.file().sections)
    if (s.exec && s.kind == SectionKind::progbits) out.push_back(s.name);
  return out;
}

// False for an empty list, whichever scope is asked for; format_scores has to handle that case
// itself.
bool any_in(const std::vector<CategoryScore>& scores, ScoreScope scope) {
  return std::any_of(scores.begin(), scores.end(), [&](const CategoryScore& s) { return s.scope == scope; });
}

std::string categories_in(const std::vector<CategoryScore>& scores, ScoreScope scope) {
  std::vector<std::string> names;
  for (const auto& s : scores)
    if (s.scope == scope) names.push_back(to_string(s.category));
  return join(names);
}

void format_category(std::ostream& out, const CategoryScore& s, const ReportOptions& options) {
  out << "\n" << to_string(s.category) << (s.scope == ScoreScope::file ? " (scope file)" : "") << ":\n";
  out << "true positives:  " << s.true_positives << "\n";
  out << "false positives: " << s.false_positives << "\n";
  out << "false negatives: " << s.false_negatives << "\n";
  out << "precision: " << ratio_text(s.precision) << "\n";
  out << "recall:    " << ratio_text(s.recall) << "\n";
  out << "F1:        " << ratio_text(s.f1) << "\n";
  // Printed even at zero, so that a clean result can be told from a category that has no ends. It
  // counts entries, so one start listed with two wrong ends adds two.
  if (s.category == ScoreCategory::ranges || s.category == ScoreCategory::blocks)
    out << "right starts with a wrong end: " << s.wrong_ends.size() << "\n";
  out << "ignored (outside the scored range): " << s.ignored << "\n";
  if (s.duplicates) out << "duplicate lines: " << s.duplicates << "\n";
  if (s.from_call_sites)
    out << "read as their caller's edges: " << s.from_call_sites
        << " lines whose FROM is a call site (FROM is the calling function's start)\n";
  if (s.keyed_by_table_address)
    out << "read as their dispatch's: " << s.keyed_by_table_address
        << " lines keyed by the table's address (the key is the indirect jump's address)\n";
  if (s.pairs) out << "(dispatch, target) pairs: " << counts_line(*s.pairs) << "\n";
  std::size_t missed_sound = s.missed_after_noreturn(NoReturnClass::sound);
  std::size_t missed_run_time = s.missed_after_noreturn(NoReturnClass::run_time);
  // False items are given as one sum; only the misses are split by class below.
  std::size_t false_there = s.false_after_noreturn(NoReturnClass::sound) + s.false_after_noreturn(NoReturnClass::run_time);
  if (s.category == ScoreCategory::non_returning) {
    if (missed_run_time)
      out << "missed with a return path the program never takes: " << missed_run_time
          << " (a sound analysis finds them returning)\n";
  } else if (missed_sound + missed_run_time + false_there) {
    // With 3 sound and 2 run-time misses and 1 false item this reads "missed 5 (3 also to a sound
    // analysis), false 1". When only false items lie there, the bracket is dropped.
    out << "only after a call that never returns: missed " << missed_sound + missed_run_time;
    if (missed_sound + missed_run_time) out << " (" << missed_sound << " also to a sound analysis)";
    out << ", false " << false_there << "\n";
  }
  for (const auto& d : s.diagnoses) out << "diagnosis: " << d << "\n";
  for (const auto& m : s.missed)
    out << "missed: " << m.item << " " << m.where << class_suffix(s.category, m.after_noreturn) << "\n";
  for (const auto& f : s.false_items)
    out << "false: " << f.item << " " << f.where << class_suffix(s.category, f.after_noreturn) << "\n";
  for (const auto& w : s.wrong_ends) {
    // The unsigned difference wraps when the listed end is too low, and the cast turns it back
    // into a negative number: listed 0x401140 against 0x401150 gives -16. A negative number prints
    // its own sign, so only a positive one needs the plus added.
    int64_t off = static_cast<int64_t>(w.listed_end - w.end);
    out << "wrong end: " << hex(w.start) << " " << w.function << " listed " << hex(w.listed_end) << ", ends at "
        << hex(w.end) << " (" << (off > 0 ? "+" : "") << off << " bytes)"
        << (w.after_noreturn == NoReturnClass::none ? ""
            : w.after_noreturn == NoReturnClass::sound ? ", listed as ending at a call that never returns"
                                                       : ", listed as ending at a call that never returns at run time")
        << "\n";
  }
  // Categories that keep no per-function part get no heading, even when the option is on.
  if (options.per_function && !s.per_function.empty()) {
    out << "per function:\n";
    for (const auto& f : s.per_function) out << "  " << f.label << ": " << counts_line(f.counts) << "\n";
  }
}

ordered_json counts_json(const Counts& c) {
  return {{"true_positives", c.true_positives}, {"false_positives", c.false_positives},
          {"false_negatives", c.false_negatives}, {"precision", c.precision},
          {"recall", c.recall}, {"f1", c.f1}};
}

ordered_json items_json(const std::vector<ScoredItem>& list) {
  // Made an array explicitly: a default JSON value is null, and a list without items must come out
  // as [].
  ordered_json a = ordered_json::array();
  for (const auto& i : list) {
    ordered_json item = {{"item", i.item}, {"where", i.where}};
    const char* c = class_json(i.after_noreturn);
    // Both arms are spelled as JSON values because a conditional needs one common type; an
    // unmarked item gets null rather than losing the member.
    item["after_noreturn_call"] = c ? ordered_json(c) : ordered_json(nullptr);
    a.push_back(item);
  }
  return a;
}

ordered_json category_json(const Facts& facts, const CategoryScore& s, const ReportOptions& options) {
  ordered_json c = {{"true_positives", s.true_positives}, {"false_positives", s.false_positives},
                    {"false_negatives", s.false_negatives}, {"ignored", s.ignored},
                    {"duplicates", s.duplicates}, {"precision", s.precision},
                    {"recall", s.recall}, {"f1", s.f1},
                    {"missed", items_json(s.missed)}, {"false", items_json(s.false_items)}};
  // The member exists for these two categories alone, and is an empty array when every end is
  // right.
  if (s.category == ScoreCategory::ranges || s.category == ScoreCategory::blocks) {
    ordered_json wrong = ordered_json::array();
    for (const auto& w : s.wrong_ends) {
      const char* after = class_json(w.after_noreturn);
      // Addresses go out as plain numbers, not hex text. The cast on off_by matters: without it an
      // end 16 bytes too low would be written as a huge unsigned number instead of -16.
      wrong.push_back({{"start", w.start}, {"function", w.function}, {"listed_end", w.listed_end},
                       {"end", w.end}, {"off_by", static_cast<int64_t>(w.listed_end - w.end)},
                       {"after_noreturn_call", after ? ordered_json(after) : ordered_json(nullptr)}});
    }
    c["wrong_ends"] = wrong;
  }
  c["scope"] = to_string(s.scope);
  if (s.scope == ScoreScope::file)
    c["file_functions"] = {{"count", facts.file_functions().size()},
                           {"from", to_string(facts.file_functions_from())},
                           {"sections", sections_scored(facts)}};
  // The sound counts are parts of the totals beside them, not additions: 3 sound and 2 run-time
  // misses give missed 5 and missed_sound 3, and the run-time share is the difference. Unlike the
  // text, this is written for every category, non-returning included.
  c["after_noreturn_call"] = {{"missed", s.missed_after_noreturn(NoReturnClass::sound) +
                                             s.missed_after_noreturn(NoReturnClass::run_time)},
                              {"missed_sound", s.missed_after_noreturn(NoReturnClass::sound)},
                              {"false", s.false_after_noreturn(NoReturnClass::sound) +
                                            s.false_after_noreturn(NoReturnClass::run_time)},
                              {"false_sound", s.false_after_noreturn(NoReturnClass::sound)}};
  if (s.category == ScoreCategory::edges) c["from_call_sites"] = s.from_call_sites;
  if (s.category == ScoreCategory::jump_tables) {
    c["keyed_by_table_address"] = s.keyed_by_table_address;
    // Null when no pair score was made, which differs from a pair score of zeros.
    c["pairs"] = s.pairs ? counts_json(*s.pairs) : ordered_json(nullptr);
  }
  c["diagnoses"] = s.diagnoses;
  // Absent, not empty, when the option is off or the category has no per-function part.
  if (options.per_function && !s.per_function.empty()) {
    ordered_json per = ordered_json::array();
    for (const auto& f : s.per_function) {
      ordered_json one = {{"function", f.label}, {"start", facts.function(f.function).start}};
      // Merges the counts into the same object, after function and start, instead of nesting them.
      one.update(counts_json(f.counts));
      per.push_back(one);
    }
    c["per_function"] = per;
  }
  return c;
}

}  // namespace

std::string file_scope_text(const Facts& facts) {
  // Which executable sections a file has differs by C library; their count
  // says what the scope is, and the JSON names them.
  std::size_t sections = sections_scored(facts).size();
  return std::to_string(facts.file_functions().size()) + " functions of " + std::to_string(sections) +
         (sections == 1 ? " executable section" : " executable sections") + ", from the " +
         (facts.file_functions_from() == FileFunctionsFrom::call_frames ? std::string("file's call-frame entries")
                                                                        : to_string(facts.file_functions_from()));
}

std::string format_scores(const Facts& facts, const std::vector<CategoryScore>& scores, const ReportOptions& options) {
  AddressRange range = scored_range(facts);
  std::ostringstream out;
  // Which categories each scope scored is said only when both are used.
  const bool mixed = any_in(scores, ScoreScope::program) && any_in(scores, ScoreScope::file);
  // An empty list of scores still gets the program's range line, so the report is never blank.
  if (scores.empty() || any_in(scores, ScoreScope::program))
    out << "scope program" << (mixed ? " (" + categories_in(scores, ScoreScope::program) + ")" : "") << ": "
        << hex(range.start) << ".." << hex(range.end) << " (first function start to the end of number)\n";
  if (any_in(scores, ScoreScope::file))
    out << "scope file" << (mixed ? " (" + categories_in(scores, ScoreScope::file) + ")" : "") << ": "
        << file_scope_text(facts) << "\n";
  for (const auto& s : scores) format_category(out, s, options);
  return out.str();
}

// Members are keyed by category name alone, so `scores` should hold a category once: a second
// score of it, even in the other scope, would replace the first.
ordered_json scores_json(const Facts& facts, const std::vector<CategoryScore>& scores, const ReportOptions& options) {
  AddressRange range = scored_range(facts);
  ordered_json out;
  out["scored_range"] = {{"start", range.start}, {"end", range.end}};
  for (const auto& s : scores) out[json_name(s.category)] = category_json(facts, s, options);
  return out;
}

// Indented by two spaces and ended with a newline. The library's dump throws on a string that is
// not valid UTF-8, so names and labels in the scores must be.
std::string scores_json_text(const Facts& facts, const std::vector<CategoryScore>& scores, const ReportOptions& options) {
  return scores_json(facts, scores, options).dump(2) + "\n";
}

}  // namespace groundtruth
