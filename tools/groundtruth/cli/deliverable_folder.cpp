/*
 * Looks for each known deliverable name in a folder, and reads the siblings of a given file from
 * what it finds there.
 */
#include "deliverable_folder.h"

#include <filesystem>

#include "deliverable_identities.h"
#include "file_error.h"
#include "read_facts.h"

namespace groundtruth {

namespace fs = std::filesystem;

std::vector<FolderFile> deliverables_in(const std::string& folder) {
  std::vector<FolderFile> out;
  for (const auto& d : deliverables()) {
    fs::path file = fs::path(folder) / d.name;
    std::error_code ec;
    // With ec passed, a missing or unreachable path counts as absent instead of throwing.
    if (!fs::is_regular_file(file, ec)) continue;
    FolderFile f{d.name, file.string(), std::nullopt};
    fs::path twin = fs::path(folder) / (d.name + ".unstripped");
    if (fs::is_regular_file(twin, ec)) f.twin = twin.string();
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<SiblingFacts> sibling_facts(const std::string& path) {
  fs::path p(path);
  // A bare file name has an empty parent path, which stands for the current folder.
  std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
  std::string own = p.filename().string();
  std::vector<SiblingFacts> out;
  for (const auto& f : deliverables_in(folder)) {
    std::error_code ec;
    // The equivalence test also catches the same file reached under another name, such as a link.
    if (f.name == own || fs::equivalent(f.path, path, ec)) continue;
    try {
      out.push_back({f.name, read_facts(f.path, f.twin)});
    } catch (const FileError&) {
      // Not readable: no hint from it.
    }
  }
  return out;
}

}  // namespace groundtruth
