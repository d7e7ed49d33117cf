// groundtruth score FILE [--symbols TWIN] [--hex] [--json|--csv] [--scope S] [--reading R] [--html PAGE] LISTS...:
// a tool's lists (function starts, ranges, instruction starts, blocks,
// control-flow edges, jump tables, call edges, non-returning functions)
// against the file's facts; or, as score DIST_DIR --lists DIR, every list
// DIR holds against the deliverables of DIST_DIR, or of each toolchain's
// folder of a corpus (folder_run.h). The run is scored below (score_run.h)
// and rendered by the views; this prints it and its warnings.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "fault.h"
#include "score_json.h"
#include "score_page.h"
#include "score_report.h"
#include "score_run.h"
#include "score_table.h"
#include "text.h"
#include "verbs.h"

namespace groundtruth {

const char* const kScoreUsage =
    "groundtruth score FILE [--symbols TWIN] [--hex] [--json|--csv] [--scope program|file] "
    "[--reading run-time|sound] [--per-function] [--html PAGE] "
    "[--starts LIST] [--ranges LIST] [--instructions LIST] [--blocks LIST] [--cfg-edges LIST] "
    "[--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; '-' reads standard "
    "input; --starts LIST --ranges reads ranges from the starts list), or groundtruth score DIST_DIR "
    "--lists DIR [--hex] [--json|--csv] [--scope program|file] [--reading run-time|sound] [--per-function] "
    "[--html PAGE] (DIR/<deliverable>.<category>; for a corpus of toolchain folders, "
    "DIR/<toolchain>/<deliverable>.<category>)";

namespace {

const VerbSyntax kSyntax = {.usage = kScoreUsage, .takes_lists = true};

std::string rendered(const ScoreRun& run, const VerbArguments& args) {
  const ReportOptions options{.per_function = args.per_function};
  if (args.json) return score_json_text(run, options);
  if (args.csv) return score_csv(run, options);
  return run.form == RunForm::one_file ? score_report_text(run, options) : score_table_text(run, options);
}

// The page, written whole to `path`; a FaultError names the path when it cannot be.
void write_page(const std::string& path, const std::string& page) {
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out << page;
  if (out) out.flush();
  if (!out)
    throw FaultError({path, FaultPart::output,
                      std::string("cannot write the page: ") + (errno ? std::strerror(errno) : "write failed")});
}

// A page written over the file, its twin or a list would lose what was scored.
void refuse_page_over_an_input(const std::string& page, const ScoreRequest& request) {
  std::vector<std::string> inputs = {request.file};
  if (request.twin) inputs.push_back(*request.twin);
  for (const auto& l : request.lists)
    if (l.path != "-") inputs.push_back(l.path);
  for (const auto& input : inputs) {
    std::error_code ec;
    if (std::filesystem::equivalent(page, input, ec))
      throw FaultError(
          {page, FaultPart::command_line, "is " + input + ", which the run reads: the page would be written over it"});
  }
}

}  // namespace

int verb_score(const std::vector<std::string>& args, const FaultReport& report) {
  VerbArguments parsed = parse_verb_arguments(kSyntax, args);
  if (parsed.help) {
    std::cout << "usage: " << kSyntax.usage << "\n";
    return 0;
  }
  const ScoreRequest request{.file = parsed.file, .twin = parsed.twin, .lists = parsed.lists,
                             .lists_dir = parsed.lists_dir, .hex = parsed.hex, .scope = parsed.scope,
                             .reading = parsed.reading};
  if (parsed.html) refuse_page_over_an_input(*parsed.html, request);
  ScoreRun run;
  try {
    score_run(request, run);
  } catch (...) {
    // What was warned of before the error is said before it.
    report.print(run.warnings);
    throw;
  }
  report.print(run.warnings);
  if (parsed.html) write_page(*parsed.html, score_page_html(run, {.per_function = parsed.per_function}));
  std::cout << rendered(run, parsed);
  return 0;  // main makes sure the output is written
}

}  // namespace groundtruth
