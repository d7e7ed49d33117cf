// groundtruth score FILE [--symbols TWIN] [--hex] [--json] LISTS...: a tool's
// lists (function starts, ranges, instruction starts, jump tables, call
// edges, non-returning functions) against the file's facts.
#include <iostream>
#include <string>

#include "file_error.h"
#include "list_file.h"
#include "open_verb.h"
#include "score_categories.h"
#include "score_list.h"
#include "text.h"
#include "verbs.h"

namespace groundtruth {

namespace {

constexpr VerbSyntax kSyntax = {
    .usage = "groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--starts LIST] [--ranges LIST] "
             "[--instructions LIST] [--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; "
             "--starts LIST --ranges reads ranges from the starts list)",
    .takes_lists = true,
};

struct List {
  ListArgument given;
  std::string text;
  std::vector<ListLine> lines;
};

// Every list read and parsed before any is scored, so that a bad one stops
// the verb before a warning about another is printed.
std::vector<List> read_lists(const VerbArguments& args) {
  std::vector<List> lists;
  for (const auto& given : args.lists) {
    List l{given, read_list_file(given.path, std::string("the ") + to_string(given.category) + " list"), {}};
    l.lines = parse_list(l.text, list_shape(given.category), args.hex, given.path);
    lists.push_back(std::move(l));
  }
  return lists;
}

void warn(const std::string& path, const std::string& problem) {
  std::cerr << "groundtruth score: warning: " << one_line(path, kEchoedFieldBytes) << ": " << problem << "\n";
}

}  // namespace

int verb_score(const std::vector<std::string>& args) {
  std::optional<VerbInput> input = open_verb(kSyntax, args);
  if (!input) return 0;
  const Facts& facts = input->facts;
  if (facts.functions().empty()) throw FileError(input->args.file, "no program functions found to score against");
  const std::vector<List> lists = read_lists(input->args);

  std::vector<CategoryScore> scores;
  for (const auto& l : lists) {
    scores.push_back(score_category(facts, l.given.category, l.lines));
    if (l.lines.empty()) warn(l.given.path, "the list is empty");
    if (!input->args.hex) {
      if (auto as_hex = more_true_positives_as_hex(facts, scores.back(), l.text))
        warn(l.given.path, "bare numbers were read as decimal; read as hex they give " + std::to_string(*as_hex) +
                               " true positives, not " + std::to_string(scores.back().true_positives) +
                               ": pass --hex if they are hex");
    }
  }
  std::cout << (input->args.json ? scores_json_text(facts, scores) : format_scores(facts, scores));
  return 0;  // main makes sure the output is written
}

}  // namespace groundtruth
