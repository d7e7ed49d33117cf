#include "folder_run.h"

#include <filesystem>
#include <map>

#include "category_traits.h"
#include "deliverable_folder.h"
#include "deliverable_identities.h"
#include "fault.h"
#include "corpus_claims.h"
#include "list_run.h"
#include "lists_folder.h"
#include "nearest_name.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

namespace {

// DIST_DIR as one folder of deliverables, or as a corpus: its sub-folders
// that hold deliverables, in name order, each with DIR/<toolchain>/. A
// toolchain with no lists folder (kept, for the hints of the others' lists)
// is warned of, and so is everything in DIR but the toolchains' folders.
std::vector<DeliverableFolder> folders_to_score(const std::string& dist, const std::string& dir,
                                                std::vector<Fault>& warnings) {
  std::vector<FolderFile> present = deliverables_in(dist);
  if (!present.empty()) return {{"", dist, std::move(present), dir}};
  // Each toolchain's deliverables, by its folder's name (so in name order).
  std::map<std::string, std::vector<FolderFile>> toolchains;
  std::error_code ec;
  for (const auto& entry : entries_in(dist)) {
    if (!entry.is_directory(ec)) continue;
    std::vector<FolderFile> files = deliverables_in(entry.path().string());
    if (!files.empty()) toolchains[entry.path().filename().string()] = std::move(files);
  }
  if (toolchains.empty())
    throw FaultError(
        {dist, FaultPart::folder,
         "holds no deliverable (" + deliverable_names() + ") and no folder of a toolchain's deliverables"});
  std::vector<DeliverableFolder> out;
  std::vector<std::string> names;
  for (auto& [name, files] : toolchains) {
    DeliverableFolder folder{name, (fs::path(dist) / name).string(), std::move(files), (fs::path(dir) / name).string()};
    if (!fs::is_directory(*folder.lists, ec)) {
      warnings.push_back(
          Fault::warning(folder.path, FaultPart::folder, "not scored: no folder of its lists, " + *folder.lists));
      folder.lists.reset();
    }
    out.push_back(std::move(folder));
    names.push_back(name);
  }
  // In a corpus's lists folder every list belongs in a toolchain's folder.
  for (const auto& entry : entries_in(dir)) {
    const std::string name = entry.path().filename().string();
    auto warn = [&](std::string problem) {
      warnings.push_back(Fault::warning(entry.path().string(), FaultPart::folder, std::move(problem)));
    };
    if (auto link = broken_link(entry)) {
      warn("not scored: " + *link);
    } else if (!entry.is_directory(ec)) {
      warn("not scored: the lists of a corpus go in a folder per toolchain, " + (fs::path(dir) / "TOOLCHAIN" / name).string());
    } else if (!toolchains.contains(name)) {
      auto nearest = nearest_name(name, names);
      warn("not scored: " + dist + " holds no toolchain of this name" + (nearest ? "; the nearest is " + *nearest : ""));
    }
  }
  return out;
}

struct FileLists {
  const DeliverableFolder* folder;
  FolderFile file;
  std::vector<ReadList> lists;
};

// The files a list of `own` may have been made from: its own folder's first,
// so that of equal fits the nearer is named, then the other toolchains'.
std::vector<OtherFile> others_of(const FileLists& own, const std::vector<DeliverableFolder>& folders, FactsCache& cache) {
  std::vector<const DeliverableFolder*> order = {own.folder};
  for (const auto& folder : folders)
    if (&folder != own.folder) order.push_back(&folder);
  std::vector<OtherFile> out;
  for (const DeliverableFolder* folder : order) {
    for (const auto& other : folder->present) {
      if (other.path == own.file.path) continue;
      std::shared_ptr<const Facts> facts = cache.for_hint(other);
      if (!facts) continue;
      out.push_back({folder == own.folder ? other.name : folder->toolchain + "/" + other.name, facts.get()});
    }
  }
  return out;
}

}  // namespace

void score_folder(const ScoreRequest& request, ScoreRun& run) {
  const std::string& dist = request.file;
  const std::string& dir = *request.lists_dir;
  std::error_code ec;
  if (!fs::is_directory(dist, ec))
    throw FaultError({dist, FaultPart::folder, "is not a folder of deliverables (score FILE --lists takes one)"});
  if (!fs::is_directory(dir, ec)) throw FaultError({dir, FaultPart::folder, "is not a folder of lists"});
  const std::vector<DeliverableFolder> folders = folders_to_score(dist, dir, run.warnings);
  const bool corpus = !folders.front().toolchain.empty();
  run.form = corpus ? RunForm::corpus : RunForm::folder;
  FactsCache cache;
  if (corpus) hold_corpus_to_its_claims(dist, folders, cache, run.warnings);
  // Every list read and parsed first, so that a bad one stops the run
  // before anything is scored; each file's in the categories' order.
  std::vector<FileLists> work;
  for (const auto& folder : folders) {
    if (!folder.lists) continue;
    const std::vector<ListInFolder> found = lists_in(folder, run.warnings);
    for (const auto& f : folder.present) {
      FileLists fl{&folder, f, {}};
      for (ScoreCategory c : kScoreCategories)
        for (const auto& l : found)
          if (l.file == &f && l.category == c) fl.lists.push_back(read_list(c, l.path, request.hex));
      if (!fl.lists.empty()) work.push_back(std::move(fl));
    }
  }
  if (work.empty())
    throw FaultError({dir, FaultPart::folder,
                      corpus ? "holds no list named TOOLCHAIN/DELIVERABLE.CATEGORY for the toolchains in " + dist
                             : "holds no list named DELIVERABLE.CATEGORY for the deliverables in " + dist});

  // Each deliverable read once; one a list fits poorly is held against every
  // other file of the folder or corpus, since a list of another toolchain's
  // build is as easy to give as one of another deliverable.
  for (auto& fl : work) {
    ScoredFile scored{.toolchain = fl.folder->toolchain, .deliverable = fl.file.name, .facts = cache.to_score(fl.file),
                      .categories = {}};
    for (auto& l : fl.lists)
      scored.categories.push_back(score_read_list(*scored.facts, l, request.hex, request.scope, request.reading, run.warnings));
    diagnose_poor_fits(scored.categories, fl.lists, [&] { return others_of(fl, folders, cache); });
    run.files.push_back(std::move(scored));
  }
}

}  // namespace groundtruth
