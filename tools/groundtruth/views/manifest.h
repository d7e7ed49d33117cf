// The JSON manifest of one deliverable: its facts as a document for the
// authors of disassemblers and boundary detectors. Addresses are integers.
#pragma once

#include <nlohmann/json.hpp>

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
