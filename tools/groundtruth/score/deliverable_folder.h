// The deliverables a folder holds (dist/ as ./build.sh stages it): each
// deliverable's file under its name, read with its `.unstripped` twin when
// that is there; and the facts of the files a run reads, each read once.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "facts.h"
#include "fault.h"

namespace groundtruth {

struct FolderFile {
  std::string name;  // the deliverable's name
  std::string path;
  std::optional<std::string> twin;
};

// One folder of deliverables: a dist/ folder, or one toolchain's in a corpus.
struct DeliverableFolder {
  std::string toolchain;  // its name in a corpus; empty for a lone folder
  std::string path;
  std::vector<FolderFile> present;
  std::optional<std::string> lists;  // the folder of its lists, when there is one
};

// The deliverables present in `folder`, in the deliverables' table order.
std::vector<FolderFile> deliverables_in(const std::string& folder);

// The other deliverables beside `path`, in that order.
std::vector<FolderFile> deliverables_beside(const std::string& path);

// The deliverables' names, in the table's order; and as one text,
// "sample-i386-static, sample-i386-dynamic, ...".
std::vector<std::string> deliverable_name_list();
std::string deliverable_names();

// Each file's facts, read once.
class FactsCache {
 public:
  // Throws FaultError when the file cannot be read (the fault its reading
  // met, read once), or holds no program function to score against.
  std::shared_ptr<const Facts> to_score(const FolderFile& file);
  // Facts to hold a list against for a hint only: null for a file that
  // cannot be read (no hint comes from it).
  std::shared_ptr<const Facts> for_hint(const FolderFile& file);

 private:
  std::map<std::string, std::shared_ptr<const Facts>> read_;
  std::map<std::string, Fault> unreadable_;  // what each file's reading met
};

}  // namespace groundtruth
