// What a folder of lists holds, entry by entry: a list DELIVERABLE.CATEGORY
// of a deliverable that its folder of deliverables holds, to be scored, or
// a warning that says why the entry is not scored (a name that is no
// category, no deliverable's, or one the folder lacks; a link that leads
// nowhere; a folder, a FIFO or a device). Nothing it holds goes unnamed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "category.h"
#include "deliverable_folder.h"
#include "score_run.h"

namespace groundtruth {

struct ListInFolder {
  const FolderFile* file = nullptr;  // one of the folder's present deliverables
  ScoreCategory category = ScoreCategory::starts;
  std::string path;
};

// The lists in `folder.lists` for `folder`'s deliverables, in name order;
// every other entry of it is warned of.
std::vector<ListInFolder> lists_in(const DeliverableFolder& folder, std::vector<Fault>& warnings);

// A folder's entries in name order (none when it cannot be read).
std::vector<std::filesystem::directory_entry> entries_in(const std::filesystem::path& folder);

// Why `entry`, a symbolic link, leads to nothing that can be read (to no
// file, or round a loop of links); nothing for any other entry.
std::optional<std::string> broken_link(const std::filesystem::directory_entry& entry);

// "; the nearest is NAME" when `name` looks like a slip for one of `known`,
// else " (" followed by all of them and ")".
std::string nearest_or_all(const std::string& name, const std::vector<std::string>& known);

}  // namespace groundtruth
