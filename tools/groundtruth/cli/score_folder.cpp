#include "score_folder.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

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
// for a warning: a typo must not pass for a list that was not given.
void warn_of_strays(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    for (const auto& d : deliverables()) {
      if (!name.starts_with(d.name + ".")) continue;
      const std::string category = name.substr(d.name.size() + 1);
      // What a dist/ folder holds beside the deliverable is no list.
      if (category == "unstripped" || category == "truth.json") continue;
      if (!score_category_named(category))
        std::cerr << "groundtruth score: warning: " << one_line(entry.path().string(), kEchoedFieldBytes)
                  << ": not a list: '" << one_line(category, kEchoedFieldBytes) << "' is no category\n";
    }
  }
}

struct FileLists {
  FolderFile file;
  std::vector<ScoreList> lists;
};

}  // namespace

int score_folder(const VerbArguments& args) {
  const std::string& dist = args.file;
  const std::string& dir = *args.lists_dir;
  std::error_code ec;
  if (!fs::is_directory(dist, ec)) throw FileError(dist, "is not a folder of deliverables (score FILE --lists takes one)");
  if (!fs::is_directory(dir, ec)) throw FileError(dir, "is not a folder of lists");
  const std::vector<FolderFile> present = deliverables_in(dist);
  if (present.empty()) {
    std::string known;
    for (const auto& d : deliverables()) known += (known.empty() ? "" : ", ") + d.name;
    throw FileError(dist, "holds no deliverable (" + known + ")");
  }
  // Every list read and parsed first, so that a bad one stops the verb
  // before anything is scored or printed.
  std::vector<FileLists> work;
  for (const auto& f : present) {
    FileLists fl{f, {}};
    for (ScoreCategory c : kScoreCategories) {
      fs::path list = fs::path(dir) / (f.name + "." + to_string(c));
      if (fs::exists(list, ec)) fl.lists.push_back(read_score_list(c, list.string(), args.hex));
    }
    if (!fl.lists.empty()) work.push_back(std::move(fl));
  }
  warn_of_strays(dir);
  if (work.empty()) throw FileError(dir, "holds no list named DELIVERABLE.CATEGORY for the deliverables in " + dist);

  // Each deliverable read once; one a list fits badly is held against the others.
  std::map<std::string, std::unique_ptr<Facts>> facts;
  auto facts_of = [&](const FolderFile& f) -> const Facts& {
    auto& slot = facts[f.name];
    if (!slot) {
      slot = std::make_unique<Facts>(read_facts(f.path, f.twin));
      if (slot->functions().empty()) throw FileError(f.path, "no program functions found to score against");
    }
    return *slot;
  };
  std::vector<FileScores> scored;
  for (auto& fl : work) {
    FileScores fs_{fl.file.name, &facts_of(fl.file), {}};
    for (auto& l : fl.lists) fs_.scores.push_back(score_list(*fs_.facts, l, args.hex, args.scope));
    for (std::size_t i = 0; i < fs_.scores.size(); ++i) {
      if (!fits_badly(fs_.scores[i])) continue;
      std::vector<OtherFile> others;
      for (const auto& other : present) {
        if (other.name == fl.file.name) continue;
        try {
          others.push_back({other.name, &facts_of(other)});
        } catch (const FileError&) {
          // Only a hint: a deliverable that cannot be read gives none.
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
