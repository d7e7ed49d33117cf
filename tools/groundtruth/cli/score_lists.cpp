/*
 * Carries one list from its file to a finished score: read_score_list loads and parses it, then
 * score_list compares the parse with the facts, prints warnings and drops the raw text.
 */
#include "score_lists.h"

#include <iostream>

#include "list_file.h"
#include "text.h"

namespace groundtruth {

void score_warning(const std::string& what, const std::string& problem) {
  std::cerr << "groundtruth score: warning: " << one_line(what, kEchoedFieldBytes) << ": " << problem << "\n";
}

namespace {

void warn(const std::string& path, const std::string& problem) { score_warning(list_name(path), problem); }

}  // namespace

ScoreList read_score_list(ScoreCategory category, const std::string& path, bool hex) {
  ScoreList l{category, path, read_list_file(path, std::string("the ") + to_string(category) + " list"), {}};
  l.parsed = parse_list(l.text, list_shape(category), hex, list_name(path));
  return l;
}

// Changes its argument: l.text is empty afterwards, while l.parsed stays, since verb_score may
// still pass it to diagnose_other_file.
CategoryScore score_list(const Facts& facts, ScoreList& l, bool hex, ScoreScope scope) {
  CategoryScore s = score_category(facts, l.category, l.parsed, scope);
  if (l.parsed.empty()) warn(l.path, "the list is empty");
  // This check takes the raw text as well as the parse, so it has to run before the text is
  // released below.
  if (auto other = more_true_positives_read_otherwise(facts, s, l.parsed, l.text, hex)) {
    std::string counts = std::to_string(*other) + " true positives, not " + std::to_string(s.true_positives);
    if (hex)
      warn(l.path, "bare numbers were read as hex (--hex); read as decimal they give " + counts +
                       ": leave out --hex if they are decimal");
    else
      warn(l.path, "bare numbers were read as decimal; read as hex they give " + counts + ": pass --hex if they are hex");
  }
  diagnose_offset(facts, l.parsed, s);
  // The text is no longer needed; a list of millions of lines is large.
  std::string().swap(l.text);
  return s;
}

// A recall of exactly 0.5 is not a bad fit, and a list that misses nothing never is.
bool fits_badly(const CategoryScore& s) { return s.false_negatives > 0 && s.recall < 0.5; }

}  // namespace groundtruth
