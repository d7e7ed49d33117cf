// The opening every verb shares: its arguments parsed, --help answered, and
// the file they name read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "facts.h"

namespace groundtruth {

// What a verb works on: the arguments it was given and the file's facts.
struct VerbInput {
  VerbArguments args;
  Facts facts;
};

// Parses `args` as `syntax` says and reads the facts of the file they name,
// as the deliverable --deliverable names when given. After --help, which
// prints the usage on standard output, nullopt: the verb has nothing else to
// do. Throws UsageError for bad usage and FileError for a file (or its twin)
// that cannot be read.
std::optional<VerbInput> open_verb(const VerbSyntax& syntax, const std::vector<std::string>& args);

}  // namespace groundtruth
