// A score run as one self-contained HTML page (no script, nothing fetched):
// each file's category table, then each program function's code,
// instruction by instruction, with a column per category scored that marks
// each item there right, missed, false, ignored or not reached, and a column
// that marks the code that runs only after a call that never returns; the
// function's block picture beside it; what lies outside the functions in a
// table after them. The run's warnings stand at the top; a run of many files
// opens with a row per file leading to its part. Every name from a file is
// escaped.
#pragma once

#include <string>

#include "score_run.h"
#include "score_walk.h"

namespace groundtruth {

std::string score_page_html(const ScoreRun& run, const ReportOptions& options = {});

}  // namespace groundtruth
