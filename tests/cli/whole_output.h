// A verb's run compared whole, its exit status, standard output and standard
// error, with the text the test's folder keeps for it in expected/, so that
// any changed, added or lost line shows. The paths that differ by machine
// are named first (output_places.h).
//
// The texts are the runs on the build README.md records. Another
// toolchain's build has other addresses, sizes and blocks, so there the
// comparison is not made; the test's own assertions, which compute what
// they expect from the file, still hold it.
//
// SAMPLE_SAVE_EXPECTED=1 in the environment writes each run's text in place
// of comparing it, for a change of output that was meant.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "process_run.h"

namespace sample_test {

// The run as its expected text holds it.
std::string whole_output(const ProcessRun& run);

// Whether `run` is the text of expected/NAME.txt under `expected_dir`, NAME
// the running test's full name (slashes made '-') and, when given, `-tag`
// for one of several runs of the test.
testing::AssertionResult is_expected_output(const ProcessRun& run, const std::string& expected_dir,
                                            const std::string& tag = "");

// The same with the text at `path`, for a run that several tests make alike
// and whose text is kept once.
testing::AssertionResult is_expected_file(const ProcessRun& run, const std::string& path);

// Whether `actual`, with its places named, is the recorded text `expected`:
// whole on the build README.md records; on another toolchain's, whose files
// have other addresses and sizes, with the numbers of both masked.
testing::AssertionResult is_recorded_text(const std::string& expected, const std::string& actual);

}  // namespace sample_test
