// groundtruth describe FILE [--symbols TWIN]: the file's JSON manifest.
#include <iostream>

#include "manifest.h"
#include "read_facts.h"
#include "verb_arguments.h"
#include "verbs.h"

namespace groundtruth {

// Returns 2 on bad arguments or an unreadable file, before anything reaches stdout. The manifest
// is given only the file's last path component, not its directory.
int verb_describe(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("describe", "groundtruth describe FILE [--symbols TWIN]", args, false);
  if (!parsed) return 2;
  Facts facts;
  try {
    facts = read_facts(parsed->file, parsed->twin);
  } catch (const FileError& e) {
    std::cerr << "groundtruth describe: " << e.what() << "\n";
    return 2;
  }
  std::cout << manifest_text(facts, file_name_of(parsed->file)) << "\n";
  return 0;
}

}  // namespace groundtruth
