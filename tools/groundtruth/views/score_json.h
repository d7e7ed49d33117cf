// A score run as JSON: one file's report as one object (its scored range,
// then a member per category); a folder's as an object with each file's
// under its deliverable's name, a corpus's with an object per toolchain.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>  // the document's users include json.hpp

#include "score_run.h"
#include "score_walk.h"

namespace groundtruth {

nlohmann::ordered_json score_json(const ScoreRun& run, const ReportOptions& options = {});
// The same, as `score --json` prints it: indented, with a final newline.
std::string score_json_text(const ScoreRun& run, const ReportOptions& options = {});

}  // namespace groundtruth
