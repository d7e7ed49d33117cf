// The report `score FILE` prints: which scope it scored, then each
// category's counts, ratios, notes and diagnoses, and each miss and false
// item with where it lies.
#pragma once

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
// "0.6667".
std::string ratio_text(double r);

}  // namespace groundtruth
