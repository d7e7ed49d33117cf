#include "score_folder.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "deliverable_folder.h"
#include "deliverable_identities.h"
#include "file_error.h"
#include "read_facts.h"
#include "score_lists.h"
#include "score_table.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

namespace {

// The names DIR holds that look like lists of a deliverable but are none,
// for a warning: a typo must not pass for a list that was not given. In a
// corpus's lists folder every list belongs in a toolchain's folder, so one
// beside them is a stray too.
void warn_of_strays(const std::string& dir, bool corpus) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    for (const auto& d : deliverables()) {
      if (!name.starts_with(d.name + ".")) continue;
      const std::string category = name.substr(d.name.size() + 1);
      // What a dist/ folder holds beside the deliverable is no list.
      if (category == "unstripped" || category == "truth.json") continue;
      if (!score_category_named(category))
        score_warning(entry.path().string(), "not a list: '" + one_line(category, kEchoedFieldBytes) + "' is no category");
      else if (corpus)
        score_warning(entry.path().string(), "not scored: the lists of a corpus go in a folder per toolchain, " +
                                        (fs::path(dir) / "TOOLCHAIN" / name).string());
    }
  }
}

// One folder of deliverables, with the folder of their lists when there is one.
struct Folder {
  std::string toolchain;  // empty for a lone dist/ folder
  std::vector<FolderFile> present;
  std::optional<fs::path> lists;
};

std::string known_deliverables() {
  std::string known;
  for (const auto& d : deliverables()) known += (known.empty() ? "" : ", ") + d.name;
  return known;
}

// DIST_DIR as one folder of deliverables, or as a corpus: its sub-folders
// that hold deliverables, in name order, each with DIR/<toolchain>/. A
// toolchain with no lists folder (kept, for the hints of the others' lists),
// and a lists folder of no toolchain, are warned of.
std::vector<Folder> folders_to_score(const std::string& dist, const std::string& dir) {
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
    throw FileError(dist, "holds no deliverable (" + known_deliverables() + ") and no folder of a toolchain's deliverables");
  std::vector<Folder> out;
  for (auto& [name, files] : toolchains) {
    Folder folder{name, std::move(files), fs::path(dir) / name};
    if (!fs::is_directory(*folder.lists, ec)) {
      score_warning((fs::path(dist) / name).string(), "not scored: no folder of its lists, " + folder.lists->string());
      folder.lists.reset();
    }
    out.push_back(std::move(folder));
  }
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.is_directory(ec) && !toolchains.contains(entry.path().filename().string()))
      score_warning(entry.path().string(), "not scored: " + dist + " holds no toolchain of this name");
  return out;
}

struct FileLists {
  const Folder* folder;
  FolderFile file;
  std::vector<ScoreList> lists;
};

// How a file is named beside others: in a corpus, with its toolchain.
std::string label(const Folder& folder, const FolderFile& file) {
  return folder.toolchain.empty() ? file.name : folder.toolchain + "/" + file.name;
}

}  // namespace

int score_folder(const VerbArguments& args) {
  const std::string& dist = args.file;
  const std::string& dir = *args.lists_dir;
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) throw FileError(dist, "is not a folder of deliverables (score FILE --lists takes one)");
  if (!fs::is_directory(dir, ec)) throw FileError(dir, "is not a folder of lists");
  const std::vector<Folder> folders = folders_to_score(dist, dir);
  const bool corpus = !folders.front().toolchain.empty();
  // Every list read and parsed first, so that a bad one stops the verb
  // before anything is scored or printed.
  std::vector<FileLists> work;
  for (const auto& folder : folders) {
    if (!folder.lists) continue;
    for (const auto& f : folder.present) {
      FileLists fl{&folder, f, {}};
      for (ScoreCategory c : kScoreCategories) {
        fs::path list = *folder.lists / (f.name + "." + to_string(c));
        if (fs::exists(list, ec)) fl.lists.push_back(read_score_list(c, list.string(), args.hex));
      }
      if (!fl.lists.empty()) work.push_back(std::move(fl));
    }
    warn_of_strays(folder.lists->string(), false);
  }
  if (corpus) warn_of_strays(dir, true);
  if (work.empty())
    throw FileError(dir, corpus ? "holds no list named TOOLCHAIN/DELIVERABLE.CATEGORY for the toolchains in " + dist
                                : "holds no list named DELIVERABLE.CATEGORY for the deliverables in " + dist);

  // Each deliverable read once; one a list fits badly is held against every
  // other file of the folder or corpus, since a list of another toolchain's
  // build is as easy to give as one of another deliverable.
  std::map<std::string, std::unique_ptr<Facts>> facts;
  auto facts_of = [&](const FolderFile& f) -> const Facts& {
    auto& slot = facts[f.path];
    if (!slot) {
      slot = std::make_unique<Facts>(read_facts(f.path, f.twin));
      if (slot->functions().empty()) throw FileError(f.path, "no program functions found to score against");
    }
    return *slot;
  };
  std::vector<FileScores> scored;
  for (auto& fl : work) {
    FileScores fs_{.deliverable = fl.file.name, .facts = &facts_of(fl.file), .scores = {}, .toolchain = fl.folder->toolchain};
    for (auto& l : fl.lists) fs_.scores.push_back(score_list(*fs_.facts, l, args.hex, args.scope));
    for (std::size_t i = 0; i < fs_.scores.size(); ++i) {
      if (!fits_badly(fs_.scores[i])) continue;
      // Its own folder's files first: of equal fits, the nearer is named.
      std::vector<const Folder*> order = {fl.folder};
      for (const auto& folder : folders)
        if (&folder != fl.folder) order.push_back(&folder);
      std::vector<OtherFile> others;
      for (const Folder* folder : order) {
        for (const auto& other : folder->present) {
          if (other.path == fl.file.path) continue;
          try {
            others.push_back({folder == fl.folder ? other.name : label(*folder, other), &facts_of(other)});
          } catch (const FileError&) {
            // Only a hint: a deliverable that cannot be read gives none.
          }
        }
      }
      diagnose_other_file(fl.lists[i].parsed, others, fs_.scores[i]);
    }
    scored.push_back(std::move(fs_));
  }
  ReportOptions options{.per_function = args.per_function};
  if (args.json) std::cout << batch_json_text(scored, options);
  else if (args.csv) std::cout << format_csv(scored, options);
  else std::cout << format_table(scored, options);
  return 0;
}

}  // namespace groundtruth
