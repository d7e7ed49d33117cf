// The run of score FILE LISTS... (score_run.h).
#pragma once

#include "score_run.h"

namespace groundtruth {

void score_one_file(const ScoreRequest& request, ScoreRun& run);

}  // namespace groundtruth
