// The scores of many files at once, as `score DIST_DIR --lists DIR` prints
// them: one table with a row per deliverable and category (and, with
// per-function counts, a row per function under it), the same as CSV, or
// one JSON object with each deliverable's score report under its name.
// Files of a corpus carry their toolchain: the table and the CSV then start
// with a toolchain column, and the JSON holds an object per toolchain.
#pragma once

#include <string>
#include <vector>

#include "facts.h"
#include "score_categories.h"
#include "score_report.h"

namespace groundtruth {

struct FileScores {
  std::string deliverable;
  const Facts* facts = nullptr;
  std::vector<CategoryScore> scores;
  std::string toolchain;  // the corpus folder it is in; empty for a lone folder
};

std::string format_table(const std::vector<FileScores>& files, const ReportOptions& options);
// [toolchain,]deliverable,category,scope,true_positives,false_positives,false_negatives,
// precision,recall,f1 (and with per-function counts a last column,
// function, empty on a category's own row).
std::string format_csv(const std::vector<FileScores>& files, const ReportOptions& options);
std::string batch_json_text(const std::vector<FileScores>& files, const ReportOptions& options);

}  // namespace groundtruth
