// score FILE LISTS...: each list against the file's facts; a list that fits
// poorly is held against the other deliverables beside the file and, when
// the file's folder is one toolchain's of a corpus, against the deliverables
// of the other toolchains' folders beside it.
#include "one_file_run.h"

#include "deliverable_folder.h"
#include "fault.h"
#include "list_run.h"
#include "read_facts.h"

#include <algorithm>
#include <filesystem>

namespace groundtruth {

namespace {

namespace fs = std::filesystem;

// The deliverables of the folders beside `file`'s own that hold any, each
// named "FOLDER/DELIVERABLE", folders in name order.
std::vector<std::pair<std::string, FolderFile>> sibling_toolchains_files(const std::string& file) {
  std::error_code ec;
  const fs::path own = fs::absolute(fs::path(file), ec).parent_path();
  std::vector<fs::path> folders;
  if (!ec && own.has_parent_path())
    for (const auto& entry : fs::directory_iterator(own.parent_path(), ec))
      if (entry.is_directory(ec) && !fs::equivalent(entry.path(), own, ec)) folders.push_back(entry.path());
  std::sort(folders.begin(), folders.end());
  std::vector<std::pair<std::string, FolderFile>> out;
  for (const auto& folder : folders)
    for (auto& f : deliverables_in(folder.string())) out.push_back({folder.filename().string() + "/" + f.name, std::move(f)});
  return out;
}

}  // namespace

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
    for (const auto& [name, f] : sibling_toolchains_files(request.file))
      if (auto other = cache.for_hint(f)) others.push_back({name, other.get()});
    return others;
  });
  run.files.push_back(std::move(scored));
}

}  // namespace groundtruth
