// A stripped deliverable given alone is read from its own structure: every
// verb must print what it prints with the twin, byte for byte, and exit the
// same. The score lists miss functions and start in `number` and in fill, so
// that names and the scored range show in the report.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "truth_deliverables.h"

namespace sample_test {
namespace {

std::vector<Deliverable> stripped_deliverables() {
  std::vector<Deliverable> out;
  for (const auto& d : deliverables()) {
    if (d.twin) out.push_back(d);
  }
  return out;
}

std::string alone_command(const std::string& verb, const Deliverable& d) {
  return shell_quoted(GROUNDTRUTH) + " " + verb + " " + shell_quoted(d.path);
}

class StrippedAlone : public testing::TestWithParam<Deliverable> {
 protected:
  // Runs `verb` (with its further arguments) with and without the twin.
  void expect_same(const std::string& verb, const std::string& extra = "") {
    const Deliverable& d = GetParam();
    CommandOutput with = run_command(groundtruth_command(verb, d) + extra + " 2>&1");
    CommandOutput alone = run_command(alone_command(verb, d) + extra + " 2>&1");
    SCOPED_TRACE(verb + extra);
    EXPECT_EQ(with.status, 0) << with.out;
    EXPECT_EQ(alone.status, with.status);
    EXPECT_EQ(alone.out, with.out);
  }
};

TEST_P(StrippedAlone, CheckDescribeAndGraphAgreeWithTheTwin) {
  for (const char* verb : {"check", "describe", "graph"}) expect_same(verb);
}

TEST_P(StrippedAlone, ScoreAgreesWithTheTwin) {
  // Every other function's start, `number` and the byte after main's end.
  nlohmann::json m = nlohmann::json::parse(run_command(groundtruth_command("describe", GetParam())).out);
  std::string starts;
  std::string ranges;
  for (size_t i = 0; i < m["functions"].size(); i += 2) {
    const auto& fn = m["functions"][i];
    starts += std::to_string(fn["start"].get<uint64_t>()) + "\n";
    ranges += std::to_string(fn["start"].get<uint64_t>()) + " " + std::to_string(fn["end"].get<uint64_t>()) + "\n";
  }
  starts += std::to_string(m["number"]["address"].get<uint64_t>()) + "\n";
  starts += std::to_string(m["functions"][0]["end"].get<uint64_t>()) + "\n";
  auto dir = std::filesystem::temp_directory_path();
  std::string tag = std::to_string(::getpid()) + "_" + GetParam().name;
  std::string starts_file = (dir / ("alone_starts_" + tag)).string();
  std::string ranges_file = (dir / ("alone_ranges_" + tag)).string();
  std::ofstream(starts_file) << starts;
  std::ofstream(ranges_file) << ranges;
  expect_same("score", " --starts " + shell_quoted(starts_file));
  expect_same("score", " --starts " + shell_quoted(ranges_file) + " --ranges");
  std::filesystem::remove(starts_file);
  std::filesystem::remove(ranges_file);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedAlone, testing::ValuesIn(stripped_deliverables()), test_name);

}  // namespace
}  // namespace sample_test
