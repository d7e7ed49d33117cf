// The opening every verb shares: its arguments parsed, --help answered, and
// the file they name read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "facts.h"
#include "fault_report.h"

namespace groundtruth {

// What a verb works on: the arguments it was given and the file's facts.
struct VerbInput {
  VerbArguments args;
  Facts facts;
};

// Parses `args` as `syntax` says and reads the facts of the file they name,
// as the deliverable --deliverable names when given. After --help, which
// prints the usage on standard output, nullopt: the verb has nothing else to
// do. Throws a FaultError for bad usage and for a file (or its twin) that
// cannot be read.
std::optional<VerbInput> open_verb(const VerbSyntax& syntax, const std::vector<std::string>& args);

// Whether the file's functions are named as the sample's and every target
// of their code starts an instruction. A verb that publishes names, blocks
// and edges (describe, graph) must not publish what check rejects: when
// either fails, this reports why as the file's fault, the reasons check
// gives, and the verb exits 1.
bool publishable(const VerbInput& input, const FaultReport& report);

}  // namespace groundtruth
