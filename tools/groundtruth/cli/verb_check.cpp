// groundtruth check FILE [--symbols TWIN] [--deliverable NAME]: one line per
// property that applies, checked as the deliverable NAME or the file's name.
#include <iostream>

#include "check_table.h"
#include "open_verb.h"
#include "verbs.h"

namespace groundtruth {

const char* const kCheckUsage = "groundtruth check FILE [--symbols TWIN] [--deliverable NAME]";

int verb_check(const std::vector<std::string>& args, const FaultReport&) {
  std::optional<VerbInput> input = open_verb({.usage = kCheckUsage, .takes_deliverable = true}, args);
  if (!input) return 0;
  bool all_ok = true;
  for (const auto& line : check_all(input->facts)) {
    std::cout << format_line(line) << "\n";
    all_ok = all_ok && line.result.ok;
  }
  return all_ok ? 0 : 1;
}

}  // namespace groundtruth
