/*
 * Parses the command line shared by several verbs into one structure, printing the problem and the
 * usage to stderr and returning nothing when it is malformed.
 */
#include "verb_arguments.h"

#include <filesystem>
#include <iostream>

namespace groundtruth {

std::optional<VerbArguments> parse_verb_arguments(const std::string& verb, const std::string& usage,
                                                  const std::vector<std::string>& args, bool takes_starts) {
  VerbArguments parsed;
  bool have_file = false;
  auto bad = [&](const std::string& problem) {
    std::cerr << "groundtruth " << verb << ": " << problem << "; usage: " << usage << "\n";
    return std::nullopt;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    // An option given twice, or last without a value, fails its test here and ends as an
    // unexpected argument. The word after it is taken as its value even if it begins with a dash.
    if (a == "--symbols" && has_value && !parsed.twin) {
      parsed.twin = args[++i];
    } else if (takes_starts && a == "--starts" && has_value && !parsed.starts) {
      parsed.starts = args[++i];
    } else if (takes_starts && a == "--ranges") {
      parsed.ranges = true;
    } else if (!have_file && !a.starts_with("-")) {
      parsed.file = a;
      have_file = true;
    } else {
      return bad("unexpected argument '" + a + "'");
    }
  }
  if (!have_file) return bad("no file");
  // Verbs that take starts may therefore dereference the list path without testing it.
  if (takes_starts && !parsed.starts) return bad("no --starts LIST");
  return parsed;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace groundtruth
