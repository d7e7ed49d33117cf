// groundtruth check FILE [--symbols TWIN] [--deliverable NAME]: one line per
// property that applies, checked as the deliverable NAME or the file's name.
#include <iostream>

#include "arguments.h"
#include "check_table.h"
#include "verbs.h"

namespace groundtruth {

int verb_check(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("check", "groundtruth check FILE [--symbols TWIN] [--deliverable NAME]", args,
                                     false, true);
  if (!parsed) return 2;
  if (parsed->help) return 0;
  std::optional<Facts> facts = read_facts_or_report("check", *parsed);
  if (!facts) return 2;
  bool all_ok = true;
  for (const auto& line : check_all(*facts)) {
    std::cout << format_line(line) << "\n";
    all_ok = all_ok && line.result.ok;
  }
  return all_ok ? 0 : 1;
}

}  // namespace groundtruth
