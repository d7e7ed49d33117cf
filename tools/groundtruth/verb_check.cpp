// groundtruth check FILE [--symbols TWIN]: one line per property that applies.
#include <iostream>
#include <optional>

#include "checks.h"
#include "read_facts.h"
#include "verbs.h"

namespace groundtruth {

// Returns 0 when every check passes, 1 when at least one fails, and 2 when the arguments are wrong
// or the file cannot be read.
int verb_check(const std::vector<std::string>& args) {
  std::optional<std::string> file;
  std::optional<std::string> twin;
  for (size_t i = 0; i < args.size(); ++i) {
    // The test on twin makes a second --symbols an unexpected argument.
    if (args[i] == "--symbols" && i + 1 < args.size() && !twin) {
      twin = args[++i];
    } else if (!file && !args[i].starts_with("-")) {
      file = args[i];
    } else {
      std::cerr << "groundtruth check: unexpected argument '" << args[i] << "'; usage: groundtruth check FILE [--symbols TWIN]\n";
      return 2;
    }
  }
  if (!file) {
    std::cerr << "groundtruth check: no file; usage: groundtruth check FILE [--symbols TWIN]\n";
    return 2;
  }
  Facts facts;
  try {
    facts = read_facts(*file, twin);
  } catch (const FileError& e) {
    std::cerr << "groundtruth check: " << e.what() << "\n";
    return 2;
  }
  bool all_ok = true;
  // A failed check does not stop the loop, so each result is printed before the status is decided.
  for (const auto& line : check_all(facts)) {
    std::cout << format_line(line) << "\n";
    all_ok = all_ok && line.result.ok;
  }
  return all_ok ? 0 : 1;
}

}  // namespace groundtruth
