// Reads one deliverable (and, for a stripped one, its unstripped twin) and
// derives every fact the verbs show. Throws FileError when a file cannot be
// read as an executable.
#pragma once

#include <optional>
#include <string>

#include "facts.h"
#include "file_error.h"

namespace groundtruth {

Facts read_facts(const std::string& path, const std::optional<std::string>& twin);

}  // namespace groundtruth
