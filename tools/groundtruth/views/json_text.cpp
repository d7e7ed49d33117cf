/*
 * Prints JSON through dump; its false argument keeps non-ASCII text as UTF-8.
 */
#include "json_text.h"

#include <nlohmann/json.hpp>

namespace groundtruth {

std::string json_text(const nlohmann::ordered_json& document) {
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace groundtruth
