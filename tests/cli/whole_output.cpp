/*
 * Turns a finished run into one text and judges it against a kept one, answering with a gtest
 * result that carries the actual text on a mismatch. Output checks build the path from the running
 * test, then share the file comparison; recorded text is compared in memory instead.
 */
#include "whole_output.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "output_places.h"
#include "recorded_build.h"

namespace sample_test {
namespace {

// Needs a running test, since gtest gives a null test info outside one. Slashes come from
// parameterized names: Lists/Readings with Score/Sound and tag "b" gives
// Lists-Readings.Score-Sound-b.txt.
std::string expected_path(const std::string& expected_dir, const std::string& tag) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return expected_dir + "/" + name + (tag.empty() ? "" : "-" + tag) + ".txt";
}

}  // namespace

std::string whole_output(const ProcessRun& run) {
  return with_places_named("exit status " + std::to_string(run.exit_status) + "\n--- standard output\n" + run.out +
                           "\n--- standard error\n" + run.err);
}

testing::AssertionResult is_recorded_text(const std::string& expected, const std::string& actual) {
  const std::string named = with_places_named(actual);
  // Only `actual` gets its places named here, so `expected` must already hold them named.
  const bool same = built_as_the_readme_records() ? named == expected : without_numbers(named) == without_numbers(expected);
  if (same) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the text is\n  " << named << "\nnot\n  " << expected;
}

testing::AssertionResult is_expected_file(const ProcessRun& run, const std::string& path) {
  const std::string actual = whole_output(run);
  const char* save = std::getenv("SAMPLE_SAVE_EXPECTED");
  // Tested before the build check, so saving happens on any toolchain; values other than "1" still
  // compare.
  if (save && std::string(save) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return testing::AssertionSuccess();
  }
  // Returns before the file is opened, so a missing text fails only on the recorded build.
  if (!built_as_the_readme_records()) return testing::AssertionSuccess();
  std::ifstream in(path, std::ios::binary);
  if (!in) return testing::AssertionFailure() << "no expected text " << path;
  const std::string expected{std::istreambuf_iterator<char>(in), {}};
  if (actual == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the run is not " << path << ":\n" << actual;
}

testing::AssertionResult is_expected_output(const ProcessRun& run, const std::string& expected_dir,
                                            const std::string& tag) {
  return is_expected_file(run, expected_path(expected_dir, tag));
}

}  // namespace sample_test
