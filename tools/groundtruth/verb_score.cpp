// groundtruth score FILE [--symbols TWIN] --starts LIST [--ranges]: a tool's
// function starts against the file's facts.
#include <fstream>
#include <iostream>

#include "read_facts.h"
#include "score.h"
#include "verb_arguments.h"
#include "verbs.h"

namespace groundtruth {

// Returns 2 for any input it cannot use and 0 once a score is printed, however low that score is.
int verb_score(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments(
      "score", "groundtruth score FILE [--symbols TWIN] --starts LIST [--ranges]", args, true);
  if (!parsed) return 2;
  std::ifstream list(*parsed->starts);
  if (!list) {
    std::cerr << "groundtruth score: " << *parsed->starts << ": cannot open the start list\n";
    return 2;
  }
  // The list is parsed before the file's facts are read, so a malformed list is reported without
  // that work.
  std::vector<ListedFunction> listed;
  try {
    listed = parse_start_list(list, parsed->ranges);
  } catch (const StartListError& e) {
    std::cerr << "groundtruth score: " << *parsed->starts << ": " << e.what() << "\n";
    return 2;
  }
  Facts facts;
  try {
    facts = read_facts(parsed->file, parsed->twin);
  } catch (const FileError& e) {
    std::cerr << "groundtruth score: " << e.what() << "\n";
    return 2;
  }
  // With no functions there is nothing to compare against, so this counts as an error and not as a
  // score.
  if (facts.functions.empty()) {
    std::cerr << "groundtruth score: " << parsed->file << ": no program functions found to score against\n";
    return 2;
  }
  std::cout << format_score(score_starts(facts, listed));
  return 0;
}

}  // namespace groundtruth
