// groundtruth score DIST_DIR --lists DIR: every list DIR/<deliverable>.<category>
// against the deliverable of that name in DIST_DIR (with its twin when it is
// there), printed as one table, as CSV or as JSON.
// A corpus (a release's folder, whose sub-folders each hold one toolchain's
// deliverables) is scored the same way, toolchain by toolchain, with the lists
// of each in DIR/<toolchain>/: one table with a toolchain column.
#pragma once

#include "arguments.h"

namespace groundtruth {

int score_folder(const VerbArguments& args);

}  // namespace groundtruth
