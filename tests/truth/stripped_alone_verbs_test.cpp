// A stripped deliverable given alone is read from its own structure: every
// verb must print what it prints with the twin, byte for byte, and exit the
// same; only the manifest's functions of the whole file come from the
// call-frame entries alone. The score lists miss functions and start in `number` and in fill, so
// that names and the scored range show in the report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "deliverables.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

namespace sample_test {
namespace {

// groundtruth VERB FILE [--symbols TWIN] EXTRA...
ProcessRun groundtruth(const std::string& verb, const Deliverable& d, bool with_twin,
                       const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {GROUNDTRUTH, verb, d.path};
  if (with_twin) argv.insert(argv.end(), {"--symbols", *d.twin});
  argv.insert(argv.end(), extra.begin(), extra.end());
  return run_process(argv);
}

// The output with the tail that says where the names came from cut off:
// that tail is the one thing allowed to differ.
std::string without_name_source(const std::string& out) {
  const std::string marker = "functions named by the ";
  std::string kept;
  for (const std::string& line : split_lines(out)) {
    auto at = line.find(marker);
    kept += (at == std::string::npos ? line : line.substr(0, at + marker.size())) + "\n";
  }
  return kept;
}

class StrippedAlone : public testing::TestWithParam<Deliverable> {
 protected:
  // Runs `verb` (with its further arguments) with and without the twin, each
  // run also compared whole with its text (whole_output.h) under `tag`.
  void expect_same(const std::string& tag, const std::string& verb, const std::vector<std::string>& extra = {}) {
    const Deliverable& d = GetParam();
    ProcessRun with = groundtruth(verb, d, true, extra);
    ProcessRun alone = groundtruth(verb, d, false, extra);
    SCOPED_TRACE(verb);
    EXPECT_TRUE(is_expected_output(with, EXPECTED_VERB_OUTPUTS, tag + "-with-twin"));
    EXPECT_TRUE(is_expected_output(alone, EXPECTED_VERB_OUTPUTS, tag + "-alone"));
    EXPECT_EQ(with.exit_status, 0) << with.out << with.err;
    EXPECT_EQ(alone.exit_status, with.exit_status);
    EXPECT_EQ(without_name_source(alone.out), without_name_source(with.out));
    EXPECT_EQ(alone.err, with.err);
  }
};

TEST_P(StrippedAlone, CheckAndGraphAgreeWithTheTwin) {
  for (const char* verb : {"check", "graph"}) expect_same(verb, verb);
}

// The manifest alone is the manifest with the twin but for the file's
// functions: alone they are its call-frame entries, and say so. The
// program's functions are among them either way.
TEST_P(StrippedAlone, DescribeAgreesWithTheTwinButForTheFilesFunctions) {
  const Deliverable& d = GetParam();
  ProcessRun with = groundtruth("describe", d, true);
  ProcessRun alone = groundtruth("describe", d, false);
  ASSERT_EQ(with.exit_status, 0) << with.err;
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  nlohmann::ordered_json a = nlohmann::ordered_json::parse(alone.out);
  nlohmann::ordered_json w = nlohmann::ordered_json::parse(with.out);
  EXPECT_EQ(a["file_functions"]["from"], "call-frame entries");
  EXPECT_EQ(w["file_functions"]["from"], "twin's symbol table");
  for (const auto* m : {&a, &w}) {
    std::vector<uint64_t> program;
    for (const auto& f : (*m)["file_functions"]["functions"])
      if (f["program"].get<bool>()) program.push_back(f["start"].get<uint64_t>());
    std::vector<uint64_t> starts;
    for (const auto& f : (*m)["functions"]) starts.push_back(f["start"].get<uint64_t>());
    EXPECT_EQ(program, starts);
  }
  a.erase("file_functions");
  w.erase("file_functions");
  EXPECT_EQ(a.dump(2), w.dump(2));
}

TEST_P(StrippedAlone, ScoreAgreesWithTheTwin) {
  // Every other function's start, `number` and the byte after main's end.
  nlohmann::json m = nlohmann::json::parse(groundtruth("describe", GetParam(), true).out);
  std::string starts;
  std::string ranges;
  for (size_t i = 0; i < m["functions"].size(); i += 2) {
    const auto& fn = m["functions"][i];
    starts += std::to_string(fn["start"].get<uint64_t>()) + "\n";
    ranges += std::to_string(fn["start"].get<uint64_t>()) + " " + std::to_string(fn["end"].get<uint64_t>()) + "\n";
  }
  starts += std::to_string(m["number"]["address"].get<uint64_t>()) + "\n";
  starts += std::to_string(m["functions"][0]["end"].get<uint64_t>()) + "\n";
  ScratchFolder scratch;
  expect_same("starts", "score", {"--starts", scratch.write("starts", starts)});
  expect_same("ranges", "score", {"--starts", scratch.write("ranges", ranges), "--ranges"});
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedAlone, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
