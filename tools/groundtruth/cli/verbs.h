// The verbs of the command line. Each takes the arguments after its name and
// returns the exit status: 0 all ok; 1 when check finds a property that
// fails, or when describe or graph find a file whose functions cannot all be
// named or whose calls and jumps land where no instruction of its code
// starts (the one line on stderr, through `report`, says which). A file that
// cannot be read, one score finds no true items in (no program functions,
// or such calls and jumps) and bad usage are thrown as a FaultError; main reports it
// in one line on stderr and exits 2, as it does when the output did not
// reach standard output. What a verb reports itself (score's warnings) goes
// through `report`, which carries the verb's name.
#pragma once

#include <string>
#include <vector>

#include "fault_report.h"

namespace groundtruth {

// Each verb's usage line, as its --help and `groundtruth help` print it.
extern const char* const kCheckUsage;
extern const char* const kDescribeUsage;
extern const char* const kScoreUsage;
extern const char* const kGraphUsage;

int verb_check(const std::vector<std::string>& args, const FaultReport& report);
int verb_describe(const std::vector<std::string>& args, const FaultReport& report);
int verb_score(const std::vector<std::string>& args, const FaultReport& report);
int verb_graph(const std::vector<std::string>& args, const FaultReport& report);

}  // namespace groundtruth
