// groundtruth describe FILE [--symbols TWIN]: the file's JSON manifest.
#include <iostream>

#include "manifest.h"
#include "open_verb.h"
#include "verbs.h"

namespace groundtruth {

const char* const kDescribeUsage = "groundtruth describe FILE [--symbols TWIN]";

int verb_describe(const std::vector<std::string>& args, const FaultReport& report) {
  std::optional<VerbInput> input = open_verb({.usage = kDescribeUsage}, args);
  // An empty result is no failure: the verb exits 0 without a manifest.
  if (!input) return 0;
  // Asked before anything is printed, so a refused file puts no manifest on standard output.
  if (!publishable(*input, report)) return 1;
  std::cout << manifest_text(input->facts, file_name_of(input->args.file)) << "\n";
  return 0;
}

}  // namespace groundtruth
