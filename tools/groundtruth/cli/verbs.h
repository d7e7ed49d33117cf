// The verbs of the command line. Each takes the arguments after its name and
// returns the exit status: 0 all ok, 1 some property fails, 2 an unreadable
// or malformed file or bad usage (with one line on stderr). main turns any
// status into 2 when the output did not reach standard output.
#pragma once

#include <string>
#include <vector>

namespace groundtruth {

int verb_check(const std::vector<std::string>& args);
int verb_describe(const std::vector<std::string>& args);
int verb_score(const std::vector<std::string>& args);
int verb_graph(const std::vector<std::string>& args);

}  // namespace groundtruth
