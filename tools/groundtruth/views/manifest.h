// The JSON manifest of one deliverable: its facts as a document for the
// authors of disassemblers and boundary detectors. Addresses are integers.
#pragma once

// Only the JSON library's declarations: a caller that takes the document
// apart includes <nlohmann/json.hpp> itself; manifest_text needs neither.
#include <nlohmann/json_fwd.hpp>

#include <string>

#include "facts.h"

namespace groundtruth {

// Raised on a change a reader of the previous manifest would misread.
constexpr int kManifestSchema = 2;

// `deliverable` is the file's bare name, as it appears in the manifest.
nlohmann::ordered_json manifest(const Facts& facts, const std::string& deliverable);

// The manifest as describe prints it, indented. Strings copied from the file
// (file symbols, .comment lines) may hold bytes that are no UTF-8; JSON cannot
// carry them, so each becomes U+FFFD.
std::string manifest_text(const Facts& facts, const std::string& deliverable);

}  // namespace groundtruth
