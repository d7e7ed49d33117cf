/*
 * Compares a run with the text file named after the deliverable, NAME.txt, in EXPECTED_MANIFESTS.
 */
#include "pinned_manifest.h"

#include "whole_output.h"

namespace sample_test {

testing::AssertionResult is_pinned_manifest(const ProcessRun& run, const std::string& deliverable_name) {
  return is_expected_file(run, std::string(EXPECTED_MANIFESTS) + "/" + deliverable_name + ".txt");
}

}  // namespace sample_test
