// One walk of a score run that every format of it shares: each file in the
// run's order, each of its categories, and under each category, when the
// options ask for them, each program function's counts. A format says what it
// writes at each step; the walk decides what comes in which order.
#pragma once

#include "score_run.h"

namespace groundtruth {

struct ReportOptions {
  bool per_function = false;  // each program function's own counts, where the category has them
};

class ScoreRunFormat {
 public:
  virtual ~ScoreRunFormat() = default;
  virtual void begin_file(const ScoredFile&) {}
  virtual void category(const ScoredFile&, const CategoryScore&) {}
  virtual void function(const ScoredFile&, const CategoryScore&, const FunctionCounts&) {}
  virtual void end_file(const ScoredFile&) {}
  virtual void end_run(const ScoreRun&) {}
};

void walk(const ScoreRun& run, const ReportOptions& options, ScoreRunFormat& format);

}  // namespace groundtruth
