// The run of score DIST_DIR --lists DIR: every list DIR/<deliverable>.<category>
// against the deliverable of that name in DIST_DIR (with its twin when it is
// there), every other entry of DIR warned of (lists_folder.h). A corpus (a
// release's folder, whose sub-folders each hold one toolchain's
// deliverables) is scored the same way, toolchain by toolchain, with the
// lists of each in DIR/<toolchain>/, once it is held to what it says of
// itself (corpus_claims.h).
#pragma once

#include "score_run.h"

namespace groundtruth {

void score_folder(const ScoreRequest& request, ScoreRun& run);

}  // namespace groundtruth
