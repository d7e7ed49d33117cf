// The report `score FILE` prints: which scope it scored, then each
// category's counts, ratios, notes and diagnoses, and each miss and false
// item with where it lies.
#pragma once

#include <optional>
#include <string>

#include "facts.h"
#include "score_run.h"
#include "score_walk.h"

namespace groundtruth {

// Each file's report of the run, one after another.
std::string score_report_text(const ScoreRun& run, const ReportOptions& options = {});

// "1056 functions of 5 executable sections, from the symbol table": what
// the file scope scores against.
std::string file_scope_text(const Facts& facts);
// The names of the sections the file scope scores over.
std::vector<std::string> sections_scored(const Facts& facts);
// "0.6667"; "n/a" for a ratio of nothing.
std::string ratio_text(std::optional<double> r);
// The line that says which reading the run scored by, and what that means.
std::string reading_text(ScoreReading reading);

}  // namespace groundtruth
