// A score run of one file or of several, made of scores a test computed, so
// that the views render them as the score verb would.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "facts.h"
#include "score_run.h"

namespace groundtruth {

// The facts, not owned: the test keeps them while the run is rendered.
inline std::shared_ptr<const Facts> borrowed(const Facts& facts) { return {std::shared_ptr<void>(), &facts}; }

inline ScoreRun run_of(const Facts& facts, std::vector<CategoryScore> scores) {
  ScoreRun run;
  run.files.push_back({"", "sample-synthetic", borrowed(facts), std::move(scores)});
  return run;
}

}  // namespace groundtruth
