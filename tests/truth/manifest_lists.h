// Each score category's list made from a manifest: the truth written as a
// tool would write its lists, so that scoring it must give every category
// a perfect score.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace sample_test {

// Category name ("starts", "cfg-edges", ...) -> the list's text.
std::map<std::string, std::string> manifest_lists(const nlohmann::json& manifest);

}  // namespace sample_test
