// The command-line arguments of every verb: FILE [--symbols TWIN] [--help],
// for score also one list or more (--starts LIST, --ranges LIST, ...) with
// --hex and --json, for check also [--deliverable NAME].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facts.h"

namespace groundtruth {

struct VerbArguments {
  std::string file;
  std::optional<std::string> twin;
  std::optional<std::string> starts;
  bool ranges = false;  // the old form: --starts LIST --ranges, ranges in the starts list
  // score: each list as (category, path), category as the option names it
  // without its dashes ("starts", "ranges", "instructions", ...), in order.
  std::vector<std::pair<std::string, std::string>> lists;
  bool hex = false;   // bare numbers in the lists are hex
  bool json = false;  // print the score as one JSON object
  bool help = false;  // --help: the usage went to stdout; the verb does nothing else
  std::optional<std::string> deliverable;  // one of the deliverables' names
};

// With `takes_starts`, the list options, --hex and --json are allowed and at
// least one list is required. With `takes_deliverable`, --deliverable NAME is
// allowed, NAME one of the deliverables' names. --help prints `usage` to
// stdout and sets `help`. On bad usage prints one line naming `verb` and
// `usage` to stderr and returns nullopt.
std::optional<VerbArguments> parse_verb_arguments(const std::string& verb, const std::string& usage,
                                                  const std::vector<std::string>& args, bool takes_starts,
                                                  bool takes_deliverable = false);

// Reads the facts of the file the arguments name, as the deliverable that
// --deliverable names when given. A file that cannot be read is reported in
// one line naming `verb`, and gives nullopt.
std::optional<Facts> read_facts_or_report(const std::string& verb, const VerbArguments& args);

// The file's bare name, as the manifest and the graph call it.
std::string file_name_of(const std::string& path);

}  // namespace groundtruth
