// Each score category's list made from a manifest: the truth written as a
// tool would write its lists, so that scoring it must give every category
// a perfect score.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "deliverables.h"

namespace sample_test {

// Category name ("starts", "cfg-edges", ...) -> the list's text.
std::map<std::string, std::string> manifest_lists(const nlohmann::json& manifest);

// One field of each item of a manifest's member, a decimal address a line:
// manifest_field_list(m, "blocks", "start") is the blocks' starts alone.
std::string manifest_field_list(const nlohmann::json& manifest, const std::string& member, const std::string& field);

// The manifest `groundtruth describe` writes of the deliverable (with its twin).
nlohmann::json manifest_of(const Deliverable& d);

}  // namespace sample_test
