/*
 * Drives a format through a run with nested loops: function counts directly follow their category,
 * and end_run comes once, even for an empty run.
 */
#include "score_walk.h"

namespace groundtruth {

void walk(const ScoreRun& run, const ReportOptions& options, ScoreRunFormat& format) {
  for (const auto& file : run.files) {
    format.begin_file(file);
    for (const auto& score : file.categories) {
      format.category(file, score);
      if (options.per_function)
        for (const auto& counts : score.per_function) format.function(file, score, counts);
    }
    format.end_file(file);
  }
  format.end_run(run);
}

}  // namespace groundtruth
