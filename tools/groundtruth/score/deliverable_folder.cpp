#include "deliverable_folder.h"

#include <filesystem>

#include "deliverable_identities.h"
#include "fault.h"
#include "read_facts.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

std::vector<FolderFile> deliverables_in(const std::string& folder) {
  std::vector<FolderFile> out;
  for (const auto& d : deliverables()) {
    fs::path file = fs::path(folder) / d.name;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) continue;
    FolderFile f{d.name, file.string(), std::nullopt};
    fs::path twin = fs::path(folder) / (d.name + ".unstripped");
    if (fs::is_regular_file(twin, ec)) f.twin = twin.string();
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<FolderFile> deliverables_beside(const std::string& path) {
  fs::path p(path);
  std::string own = p.filename().string();
  std::vector<FolderFile> out;
  for (auto& f : deliverables_in(p.has_parent_path() ? p.parent_path().string() : ".")) {
    std::error_code ec;
    if (f.name != own && !fs::equivalent(f.path, path, ec)) out.push_back(std::move(f));
  }
  return out;
}

std::vector<std::string> deliverable_name_list() {
  std::vector<std::string> out;
  for (const auto& d : deliverables()) out.push_back(d.name);
  return out;
}

std::string deliverable_names() { return join(deliverable_name_list()); }

std::shared_ptr<const Facts> FactsCache::to_score(const FolderFile& file) {
  std::shared_ptr<const Facts> facts = for_hint(file);
  // Not readable: the fault its reading met stops the run.
  if (!facts) throw FaultError(unreadable_.at(file.path));
  if (facts->functions().empty()) throw FaultError(file.path, "no program functions found to score against");
  // Control sent into an instruction leaves no true instructions, blocks or
  // edges to score against, as describe publishes none.
  if (!facts->misplaced_targets().empty())
    throw FaultError({file.path, FaultPart::structure, join(facts->misplaced_targets(), "; ")});
  return facts;
}

std::shared_ptr<const Facts> FactsCache::for_hint(const FolderFile& file) {
  if (auto it = read_.find(file.path); it != read_.end()) return it->second;
  if (unreadable_.contains(file.path)) return nullptr;
  // The reading throws the fault of a file it cannot read. A hint only
  // leaves the file out; the fault is kept for a run that scores the file.
  try {
    return read_[file.path] = std::make_shared<const Facts>(read_facts(file.path, file.twin));
  } catch (const FaultError& e) {
    unreadable_.emplace(file.path, e.fault());
    return nullptr;
  }
}

}  // namespace groundtruth
