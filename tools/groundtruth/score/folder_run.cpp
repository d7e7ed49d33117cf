#include "folder_run.h"

#include <filesystem>
#include <map>

#include "category_traits.h"
#include "deliverable_folder.h"
#include "deliverable_identities.h"
#include "file_error.h"
#include "list_run.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

namespace {

// The names DIR holds that look like lists of a deliverable but are none,
// for a warning: a typo must not pass for a list that was not given. In a
// corpus's lists folder every list belongs in a toolchain's folder, so one
// beside them is a stray too.
void warn_of_strays(const std::string& dir, bool corpus, std::vector<ScoreWarning>& warnings) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    for (const auto& d : deliverables()) {
      if (!name.starts_with(d.name + ".")) continue;
      const std::string category = name.substr(d.name.size() + 1);
      // What a dist/ folder holds beside the deliverable is no list.
      if (category == "unstripped" || category == "truth.json") continue;
      if (!score_category_named(category))
        warnings.push_back({entry.path().string(), "not a list: '" + one_line(category, kEchoedFieldBytes) + "' is no category"});
      else if (corpus)
        warnings.push_back({entry.path().string(), "not scored: the lists of a corpus go in a folder per toolchain, " +
                                                       (fs::path(dir) / "TOOLCHAIN" / name).string()});
    }
  }
}

// One folder of deliverables, with the folder of their lists when there is one.
struct Folder {
  std::string toolchain;  // empty for a lone dist/ folder
  std::vector<FolderFile> present;
  std::optional<fs::path> lists;
};

// DIST_DIR as one folder of deliverables, or as a corpus: its sub-folders
// that hold deliverables, in name order, each with DIR/<toolchain>/. A
// toolchain with no lists folder (kept, for the hints of the others' lists),
// and a lists folder of no toolchain, are warned of.
std::vector<Folder> folders_to_score(const std::string& dist, const std::string& dir, std::vector<ScoreWarning>& warnings) {
  std::vector<FolderFile> present = deliverables_in(dist);
  if (!present.empty()) return {{"", std::move(present), dir}};
  // Each toolchain's deliverables, by its folder's name (so in name order).
  std::map<std::string, std::vector<FolderFile>> toolchains;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dist, ec)) {
    if (!entry.is_directory(ec)) continue;
    std::vector<FolderFile> files = deliverables_in(entry.path().string());
    if (!files.empty()) toolchains[entry.path().filename().string()] = std::move(files);
  }
  if (toolchains.empty())
    throw FileError(dist, "holds no deliverable (" + deliverable_names() + ") and no folder of a toolchain's deliverables");
  std::vector<Folder> out;
  for (auto& [name, files] : toolchains) {
    Folder folder{name, std::move(files), fs::path(dir) / name};
    if (!fs::is_directory(*folder.lists, ec)) {
      warnings.push_back({(fs::path(dist) / name).string(), "not scored: no folder of its lists, " + folder.lists->string()});
      folder.lists.reset();
    }
    out.push_back(std::move(folder));
  }
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_directory(ec) && !toolchains.contains(entry.path().filename().string()))
      warnings.push_back({entry.path().string(), "not scored: " + dist + " holds no toolchain of this name"});
  return out;
}

struct FileLists {
  const Folder* folder;
  FolderFile file;
  std::vector<ReadList> lists;
};

// The files a list of `own` may have been made from: its own folder's first,
// so that of equal fits the nearer is named, then the other toolchains'.
std::vector<OtherFile> others_of(const FileLists& own, const std::vector<Folder>& folders, FactsCache& cache) {
  std::vector<const Folder*> order = {own.folder};
  for (const auto& folder : folders)
    if (&folder != own.folder) order.push_back(&folder);
  std::vector<OtherFile> out;
  for (const Folder* folder : order) {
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
  if (!fs::is_directory(dist, ec)) throw FileError(dist, "is not a folder of deliverables (score FILE --lists takes one)");
  if (!fs::is_directory(dir, ec)) throw FileError(dir, "is not a folder of lists");
  const std::vector<Folder> folders = folders_to_score(dist, dir, run.warnings);
  const bool corpus = !folders.front().toolchain.empty();
  run.form = corpus ? RunForm::corpus : RunForm::folder;
  // Every list read and parsed first, so that a bad one stops the run
  // before anything is scored.
  std::vector<FileLists> work;
  for (const auto& folder : folders) {
    if (!folder.lists) continue;
    for (const auto& f : folder.present) {
      FileLists fl{&folder, f, {}};
      for (ScoreCategory c : kScoreCategories) {
        fs::path list = *folder.lists / (f.name + "." + to_string(c));
        if (fs::exists(list, ec)) fl.lists.push_back(read_list(c, list.string(), request.hex));
      }
      if (!fl.lists.empty()) work.push_back(std::move(fl));
    }
    warn_of_strays(folder.lists->string(), false, run.warnings);
  }
  if (corpus) warn_of_strays(dir, true, run.warnings);
  if (work.empty())
    throw FileError(dir, corpus ? "holds no list named TOOLCHAIN/DELIVERABLE.CATEGORY for the toolchains in " + dist
                                : "holds no list named DELIVERABLE.CATEGORY for the deliverables in " + dist);

  // Each deliverable read once; one a list fits poorly is held against every
  // other file of the folder or corpus, since a list of another toolchain's
  // build is as easy to give as one of another deliverable.
  FactsCache cache;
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
