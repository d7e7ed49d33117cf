// A run of many files as `score DIST_DIR --lists DIR` prints it: one table
// with a row per deliverable and category (and, with per-function counts, a
// row per function under it) and the notes after it, or the same rows as
// CSV. A corpus's rows start with a toolchain column.
#pragma once

#include <string>

#include "score_run.h"
#include "score_walk.h"

namespace groundtruth {

std::string score_table_text(const ScoreRun& run, const ReportOptions& options = {});
// [toolchain,]deliverable,category,scope,reading,true_positives,false_positives,false_negatives,
// precision,recall,f1 (a ratio of nothing empty; with per-function counts a
// last column, function, empty on a category's own row).
std::string score_csv(const ScoreRun& run, const ReportOptions& options = {});

}  // namespace groundtruth
