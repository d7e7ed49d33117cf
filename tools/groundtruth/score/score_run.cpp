/*
 * Hands a request with a lists folder to the folder run and others to the one-file run, both
 * filling `run`.
 */
#include "score_run.h"

#include "folder_run.h"
#include "one_file_run.h"

namespace groundtruth {

std::string file_label(const ScoredFile& file) {
  return file.toolchain.empty() ? file.deliverable : file.toolchain + "/" + file.deliverable;
}

void score_run(const ScoreRequest& request, ScoreRun& run) {
  if (request.lists_dir) score_folder(request, run);
  else score_one_file(request, run);
}

}  // namespace groundtruth
