// groundtruth describe FILE [--symbols TWIN]: the file's JSON manifest.
#include <iostream>

#include "manifest.h"
#include "arguments.h"
#include "verbs.h"

namespace groundtruth {

int verb_describe(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("describe", "groundtruth describe FILE [--symbols TWIN]", args, false);
  if (!parsed) return 2;
  if (parsed->help) return 0;
  std::optional<Facts> read = read_facts_or_report("describe", *parsed);
  if (!read) return 2;
  const Facts& facts = *read;
  std::cout << manifest_text(facts, file_name_of(parsed->file)) << "\n";
  return 0;
}

}  // namespace groundtruth
