// The verbs of the command line. Each takes the arguments after its name and
// returns the exit status: 0 all ok; 1 when check finds a property that
// fails, or when describe or graph find a file whose functions cannot all be
// named or whose calls and jumps land where no instruction of its code
// starts (the one line on stderr says which). A file that cannot be read (FileError) and
// bad usage (UsageError) are thrown; main reports them in one line on stderr
// and exits 2, as it does when the output did not reach standard output.
#pragma once

#include <string>
#include <vector>

namespace groundtruth {

// Each verb's usage line, as its --help and `groundtruth help` print it.
extern const char* const kCheckUsage;
extern const char* const kDescribeUsage;
extern const char* const kScoreUsage;
extern const char* const kGraphUsage;

int verb_check(const std::vector<std::string>& args);
int verb_describe(const std::vector<std::string>& args);
int verb_score(const std::vector<std::string>& args);
int verb_graph(const std::vector<std::string>& args);

}  // namespace groundtruth
