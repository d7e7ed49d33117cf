/*
 * Sorts a folder's entries by name and puts each through a chain of checks, from what kind of file
 * it is to what its name says. The first check that fails gives the one warning for that entry; an
 * entry that passes them all becomes a ListInFolder. Its `file` points into the
 * DeliverableFolder's `present`, so that folder must outlive the result and its `present` must not
 * change meanwhile.
 */
#include "lists_folder.h"

#include <algorithm>

#include "category_traits.h"
#include "nearest_name.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> category_names() {
  std::vector<std::string> out;
  for (ScoreCategory c : kScoreCategories) out.emplace_back(to_string(c));
  return out;
}

// Why a file named `name` is not a list of one of `folder`'s deliverables,
// or nothing when it is one; `found` then says which.
std::optional<std::string> not_a_list(const std::string& name, const DeliverableFolder& folder, ListInFolder& found) {
  // The first dot splits the name, so "a.b.c" is deliverable "a" with category "b.c", looked up
  // whole. A dot at either end leaves one part empty and is refused here.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return "not a list: its name is not DELIVERABLE.CATEGORY";
  const std::string deliverable = name.substr(0, dot);
  const std::string category = name.substr(dot + 1);
  // The category is checked before the deliverable, so a name wrong in both is reported for its
  // category alone.
  std::optional<ScoreCategory> c = score_category_named(category);
  if (!c) return "not a list: '" + one_line(category, kEchoedFieldBytes) + "' is no category" + nearest_or_all(category, category_names());
  const std::vector<std::string> names = deliverable_name_list();
  if (std::find(names.begin(), names.end(), deliverable) == names.end())
    return "not scored: no deliverable is named '" + one_line(deliverable, kEchoedFieldBytes) + "'" +
           nearest_or_all(deliverable, names);
  // A known deliverable name is not enough: this folder must hold that file as well.
  auto present = std::find_if(folder.present.begin(), folder.present.end(),
                              [&](const FolderFile& f) { return f.name == deliverable; });
  if (present == folder.present.end()) return "not scored: " + one_line(folder.path, kEchoedFieldBytes) + " holds no " + deliverable;
  // `found` is written only once every check has passed.
  found.file = &*present;
  found.category = *c;
  return std::nullopt;
}

}  // namespace

std::vector<fs::directory_entry> entries_in(const fs::path& folder) {
  std::vector<fs::directory_entry> out;
  std::error_code ec;
  // Given an error code, the iterator's constructor reports failure by becoming the end iterator
  // instead of throwing, so the loop adds nothing.
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry);
  // Directory iteration has no specified order; sorting keeps warnings and lists the same from run
  // to run.
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return out;
}

std::optional<std::string> broken_link(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_symlink(ec)) return std::nullopt;
  // status follows the link, unlike is_symlink. The error code is tested too, since a status of
  // unknown type also counts as existing.
  if (fs::exists(fs::status(entry.path(), ec)) && !ec) return std::nullopt;
  if (ec == std::errc::too_many_symbolic_link_levels) return "a symbolic link that leads round a loop of links";
  // A second error code keeps the reason the link failed in `ec`, which the tests below still
  // need.
  std::error_code read_ec;
  const std::string target = fs::read_symlink(entry.path(), read_ec).string();
  if (ec == std::errc::no_such_file_or_directory)
    return "a symbolic link to " + one_line(target, kEchoedFieldBytes) + ", which is not there";
  return "a symbolic link that cannot be followed: " + ec.message();
}

std::string nearest_or_all(const std::string& name, const std::vector<std::string>& known) {
  if (auto nearest = nearest_name(name, known)) return "; the nearest is " + *nearest;
  return " (" + join(known) + ")";
}

std::vector<ListInFolder> lists_in(const DeliverableFolder& folder, std::vector<Fault>& warnings) {
  std::vector<ListInFolder> out;
  // `folder.lists` is dereferenced unchecked, so call this only for a folder that has one.
  for (const auto& entry : entries_in(*folder.lists)) {
    auto warn = [&](std::string problem) {
      warnings.push_back(Fault::warning(entry.path().string(), FaultPart::folder, std::move(problem)));
    };
    // Links come first because the tests below follow them: a broken link would otherwise be
    // reported as not a regular file. A link to a regular file passes as that file.
    if (auto link = broken_link(entry)) {
      warn("not scored: " + *link);
      continue;
    }
    std::error_code ec;
    if (entry.is_directory(ec)) {
      warn("not scored: a folder, not a list; the lists of " + one_line(folder.path, kEchoedFieldBytes) + " are the files " +
           one_line(*folder.lists, kEchoedFieldBytes) + "/DELIVERABLE.CATEGORY");
      continue;
    }
    // A FIFO would block the read, a device give an endless list.
    if (!entry.is_regular_file(ec)) {
      warn("not scored: not a regular file");
      continue;
    }
    ListInFolder list;
    if (auto why = not_a_list(entry.path().filename().string(), folder, list)) {
      warn(*why);
      continue;
    }
    list.path = entry.path().string();
    out.push_back(std::move(list));
  }
  return out;
}

}  // namespace groundtruth
