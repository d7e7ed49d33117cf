// Each deliverable's manifest as the whole run of `groundtruth describe FILE
// [--symbols TWIN]` (exit status, standard output, standard error), kept
// once in expected/manifests/NAME.txt (tests/cli/whole_output.h): every test
// that describes a deliverable holds its run to that one text, whatever path
// it gave the file by, since the manifest names none.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "process_run.h"

namespace sample_test {

testing::AssertionResult is_pinned_manifest(const ProcessRun& run, const std::string& deliverable_name);

}  // namespace sample_test
