// groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--scope S] LISTS...:
// a tool's lists (function starts, ranges, instruction starts, blocks,
// control-flow edges, jump tables, call edges, non-returning functions)
// against the file's facts.
#include <iostream>
#include <string>

#include "deliverable_folder.h"
#include "file_error.h"
#include "list_file.h"
#include "open_verb.h"
#include "score_categories.h"
#include "score_diagnoses.h"
#include "score_list.h"
#include "score_report.h"
#include "text.h"
#include "verbs.h"

namespace groundtruth {

namespace {

constexpr VerbSyntax kSyntax = {
    .usage = "groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--scope program|file] [--per-function] "
             "[--starts LIST] [--ranges LIST] [--instructions LIST] [--blocks LIST] [--cfg-edges LIST] "
             "[--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; '-' reads standard "
             "input; --starts LIST --ranges reads ranges from the starts list)",
    .takes_lists = true,
};

struct List {
  ListArgument given;
  std::string text;
  ParsedList parsed;
};

// Every list read and parsed before any is scored, so that a bad one stops
// the verb before a warning about another is printed.
std::vector<List> read_lists(const VerbArguments& args) {
  std::vector<List> lists;
  for (const auto& given : args.lists) {
    const std::string name = list_name(given.path);
    List l{given, read_list_file(given.path, std::string("the ") + to_string(given.category) + " list"), {}};
    l.parsed = parse_list(l.text, list_shape(given.category), args.hex, name);
    lists.push_back(std::move(l));
  }
  return lists;
}

void warn(const std::string& path, const std::string& problem) {
  std::cerr << "groundtruth score: warning: " << one_line(list_name(path), kEchoedFieldBytes) << ": " << problem << "\n";
}

}  // namespace

int verb_score(const std::vector<std::string>& args) {
  std::optional<VerbInput> input = open_verb(kSyntax, args);
  if (!input) return 0;
  const Facts& facts = input->facts;
  if (facts.functions().empty()) throw FileError(input->args.file, "no program functions found to score against");
  std::vector<List> lists = read_lists(input->args);

  std::vector<CategoryScore> scores;
  for (auto& l : lists) {
    CategoryScore s = score_category(facts, l.given.category, l.parsed, input->args.scope);
    if (l.parsed.empty()) warn(l.given.path, "the list is empty");
    if (auto other = more_true_positives_read_otherwise(facts, s, l.parsed, l.text, input->args.hex)) {
      std::string counts = std::to_string(*other) + " true positives, not " + std::to_string(s.true_positives);
      if (input->args.hex)
        warn(l.given.path, "bare numbers were read as hex (--hex); read as decimal they give " + counts +
                               ": leave out --hex if they are decimal");
      else
        warn(l.given.path, "bare numbers were read as decimal; read as hex they give " + counts +
                               ": pass --hex if they are hex");
    }
    diagnose_offset(facts, l.parsed, s);
    // The text is no longer needed; a list of millions of lines is large.
    std::string().swap(l.text);
    scores.push_back(std::move(s));
  }
  // A list that fits badly may have been made from another deliverable
  // beside this one: those are read only then.
  bool poor = false;
  for (const auto& s : scores) poor = poor || (s.false_negatives > 0 && s.recall < 0.5);
  if (poor) {
    const std::vector<SiblingFacts> siblings = sibling_facts(input->args.file);
    std::vector<OtherFile> others;
    for (const auto& s : siblings) others.push_back({s.name, &s.facts});
    for (std::size_t i = 0; i < scores.size(); ++i) diagnose_other_file(lists[i].parsed, others, scores[i]);
  }
  ReportOptions options{.per_function = input->args.per_function};
  std::cout << (input->args.json ? scores_json_text(facts, scores, options) : format_scores(facts, scores, options));
  return 0;  // main makes sure the output is written
}

}  // namespace groundtruth
