// score FILE LISTS...: each list against the file's facts; a list that fits
// poorly is held against the other deliverables beside the file.
#include "one_file_run.h"

#include "deliverable_folder.h"
#include "file_error.h"
#include "list_run.h"
#include "read_facts.h"

#include <filesystem>

namespace groundtruth {

void score_one_file(const ScoreRequest& request, ScoreRun& run) {
  run.form = RunForm::one_file;
  FactsCache cache;
  FolderFile file{std::filesystem::path(request.file).filename().string(), request.file, request.twin};
  std::shared_ptr<const Facts> facts = cache.to_score(file);
  std::vector<ReadList> lists;
  for (const auto& given : request.lists) lists.push_back(read_list(given.category, given.path, request.hex));

  ScoredFile scored{.toolchain = "", .deliverable = file.name, .facts = facts, .categories = {}};
  for (auto& l : lists) scored.categories.push_back(score_read_list(*facts, l, request.hex, request.scope, request.reading, run.warnings));
  diagnose_poor_fits(scored.categories, lists, [&] {
    std::vector<OtherFile> others;
    for (const auto& f : deliverables_beside(request.file)) {
      if (auto other = cache.for_hint(f)) others.push_back({f.name, other.get()});  // the cache keeps it
    }
    return others;
  });
  run.files.push_back(std::move(scored));
}

}  // namespace groundtruth
