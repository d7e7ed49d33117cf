// The command-line arguments of every verb: FILE [--symbols TWIN] [--help];
// for check also [--deliverable NAME]; for graph also [--function NAME]; for
// score one list or more (--starts, --ranges, --instructions, --blocks,
// --cfg-edges, --jump-tables, --edges, --non-returning LIST, '-' for
// standard input) or --lists DIR, with --hex, --json or --csv,
// --scope program|file, --reading run-time|sound, --per-function and
// --html PAGE.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "category_traits.h"
#include "score_run.h"

namespace groundtruth {

// What a verb takes, and its usage line for --help and for errors.
struct VerbSyntax {
  const char* usage;  // "groundtruth check FILE ..."
  // score's list options, --hex, --json, --csv, --scope, --per-function and
  // --lists DIR; at least one list, or --lists
  bool takes_lists = false;
  bool takes_deliverable = false;  // --deliverable NAME, NAME one of the deliverables' names
  bool takes_function = false;     // --function NAME
};

struct VerbArguments {
  std::string file;
  std::optional<std::string> twin;
  std::vector<ListToScore> lists;  // in the order given
  bool hex = false;   // bare numbers in the lists are hex
  bool json = false;  // print the score as one JSON object
  bool csv = false;   // print the scores as comma-separated rows
  bool per_function = false;  // each function's own counts too
  ScoreScope scope = ScoreScope::program;  // what starts and ranges are scored against
  ScoreReading reading = ScoreReading::run_time;  // which functions never return
  std::optional<std::string> html;  // --html PAGE: the score as a page, written there too
  std::optional<std::string> lists_dir;  // --lists DIR: FILE is a folder of deliverables
  std::optional<std::string> function;   // --function NAME
  bool help = false;  // --help: the verb prints its usage and does nothing else
  std::optional<std::string> deliverable;  // one of the deliverables' names
};

// Throws a FaultError of the command line, with the verb's usage, when
// `args` are not what `syntax` takes. The old form --starts LIST --ranges
// (no list after --ranges) reads LIST as ranges.
VerbArguments parse_verb_arguments(const VerbSyntax& syntax, const std::vector<std::string>& args);

// The file's bare name, as the manifest and the graph call it.
std::string file_name_of(const std::string& path);

}  // namespace groundtruth
