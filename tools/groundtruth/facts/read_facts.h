// Reads one deliverable (and, for a stripped one, its unstripped twin) and
// derives every fact the verbs show. The deliverable the file must be is the
// one named by `deliverable` (the command line's --deliverable), else the one
// the file's name names, else none. Throws FaultError when a file cannot be
// read as an executable.
#pragma once

#include <optional>
#include <string>

#include "facts.h"
#include "facts_builder.h"
#include "fault.h"

namespace groundtruth {

Facts read_facts(const std::string& path, const std::optional<std::string>& twin,
                 const std::optional<std::string>& deliverable = std::nullopt);

// The reading alone, before anything is derived from it: read_facts is
// build_facts of this. Tests put a fault into what was found and build.
Found read_found(const std::string& path, const std::optional<std::string>& twin,
                 const std::optional<std::string>& deliverable = std::nullopt);

}  // namespace groundtruth
