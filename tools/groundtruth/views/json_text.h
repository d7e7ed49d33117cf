// A JSON document as the tool prints it: indented by two spaces. Strings
// copied from a file (symbols, .comment lines) or from its path (a folder's
// name) may hold bytes that are no UTF-8; JSON cannot carry them, so each
// such byte becomes U+FFFD instead of stopping the output.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace groundtruth {

std::string json_text(const nlohmann::ordered_json& document);

}  // namespace groundtruth
