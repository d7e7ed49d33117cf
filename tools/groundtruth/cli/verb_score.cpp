// groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--scope S] LISTS...:
// a tool's lists (function starts, ranges, instruction starts, blocks,
// control-flow edges, jump tables, call edges, non-returning functions)
// against the file's facts; or, as score DIST_DIR --lists DIR, every list
// DIR holds against the deliverables of DIST_DIR, or of each toolchain's
// folder of a corpus (score_folder.h).
#include <iostream>
#include <string>

#include "deliverable_folder.h"
#include "file_error.h"
#include "read_facts.h"
#include "score_folder.h"
#include "score_lists.h"
#include "score_report.h"
#include "verbs.h"

namespace groundtruth {

const char* const kScoreUsage =
    "groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--scope program|file] [--per-function] "
    "[--starts LIST] [--ranges LIST] [--instructions LIST] [--blocks LIST] [--cfg-edges LIST] "
    "[--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; '-' reads standard "
    "input; --starts LIST --ranges reads ranges from the starts list), or groundtruth score DIST_DIR "
    "--lists DIR [--hex] [--json|--csv] [--scope program|file] [--per-function] (DIR/<deliverable>.<category>; for a corpus of toolchain folders, "
    "DIR/<toolchain>/<deliverable>.<category>)";

namespace {

const VerbSyntax kSyntax = {.usage = kScoreUsage, .takes_lists = true};

}  // namespace

int verb_score(const std::vector<std::string>& args) {
  VerbArguments parsed = parse_verb_arguments(kSyntax, args);
  if (parsed.help) {
    std::cout << "usage: " << kSyntax.usage << "\n";
    return 0;
  }
  if (parsed.lists_dir) return score_folder(parsed);
  const Facts facts = read_facts(parsed.file, parsed.twin);
  if (facts.functions().empty()) throw FileError(parsed.file, "no program functions found to score against");
  // Every list read and parsed before any is scored, so that a bad one stops
  // the verb before a warning about another is printed.
  std::vector<ScoreList> lists;
  for (const auto& given : parsed.lists) lists.push_back(read_score_list(given.category, given.path, parsed.hex));

  std::vector<CategoryScore> scores;
  for (auto& l : lists) scores.push_back(score_list(facts, l, parsed.hex, parsed.scope));
  // A list that fits badly may have been made from another deliverable
  // beside this one: those are read only then.
  bool poor = false;
  for (const auto& s : scores) poor = poor || fits_badly(s);
  if (poor) {
    const std::vector<SiblingFacts> siblings = sibling_facts(parsed.file);
    std::vector<OtherFile> others;
    for (const auto& s : siblings) others.push_back({s.name, &s.facts});
    for (std::size_t i = 0; i < scores.size(); ++i)
      if (fits_badly(scores[i])) diagnose_other_file(lists[i].parsed, others, scores[i]);
  }
  ReportOptions options{.per_function = parsed.per_function};
  std::cout << (parsed.json ? scores_json_text(facts, scores, options) : format_scores(facts, scores, options));
  return 0;  // main makes sure the output is written
}

}  // namespace groundtruth
