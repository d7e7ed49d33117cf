// The deliverables a folder holds (dist/ as ./build.sh stages it): each
// deliverable's file under its name, read with its `.unstripped` twin when
// that is there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "facts.h"

namespace groundtruth {

struct FolderFile {
  std::string name;  // the deliverable's name
  std::string path;
  std::optional<std::string> twin;
};

// The deliverables present in `folder`, in the deliverables' table order.
std::vector<FolderFile> deliverables_in(const std::string& folder);

// The facts of the other deliverables beside `path`, to hold a list against
// when it fits its own file badly. One that cannot be read is left out: it
// is only looked at for a hint.
struct SiblingFacts {
  std::string name;
  Facts facts;
};
std::vector<SiblingFacts> sibling_facts(const std::string& path);

}  // namespace groundtruth
