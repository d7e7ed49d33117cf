// `groundtruth check` on each deliverable (with its twin when stripped),
// its whole report compared with expected/<name>.check.txt, so that any
// changed, added or lost line shows.
//
// The expected texts are the reports of the build README.md records. On
// another toolchain the code lies elsewhere and the compiler picks its own
// instructions, so there the report must be the same lines with their
// numbers and the instructions they quote masked on both sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "deliverables.h"
#include "process_run.h"
#include "recorded_build.h"
#include "test_name.h"

namespace sample_test {
namespace {

std::string expected_report(const Deliverable& d) {
  const std::string path = std::string(EXPECTED_CHECK_REPORTS) + "/" + d.name + ".check.txt";
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The lines that quote instructions: the switch's compare, branch, move and
// jump, and each conditional move, which another compiler may choose
// otherwise (a register, a mnemonic, how many); and the compiler's name,
// which another toolchain's build may have of the other family.
std::string without_instructions(const std::string& masked_report) {
  static const std::pair<std::regex, const char*> quoted[] = {
      {std::regex("^(ok   compiler: )(GCC|clang) (.*recorded )(GCC|clang) "), "$1<compiler> $3<compiler> "},
      {std::regex("^(ok   switch: ).*(: # code addresses)"), "$1<instructions>$2"},
      {std::regex("^(ok   cmov: # conditional move)s?: .*"), "$1s: <instructions>"},
  };
  std::string out;
  for (std::size_t at = 0; at < masked_report.size();) {
    const std::size_t end = std::min(masked_report.find('\n', at), masked_report.size());
    std::string line = masked_report.substr(at, end - at);
    for (const auto& [pattern, replacement] : quoted) line = std::regex_replace(line, pattern, replacement);
    out += line + masked_report.substr(end, 1);  // its newline, if it has one
    at = end + 1;
  }
  return out;
}

class CheckReportText : public testing::TestWithParam<Deliverable> {};

TEST_P(CheckReportText, IsTheExpectedReportWhole) {
  const Deliverable& d = GetParam();
  std::vector<std::string> argv = {GROUNDTRUTH, "check"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  const ProcessRun run = run_process(argv);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string expected = expected_report(d);
  if (built_as_the_readme_records()) {
    EXPECT_EQ(run.out, expected);
  } else {
    EXPECT_EQ(without_instructions(without_numbers(run.out)), without_instructions(without_numbers(expected)))
        << "(another build than the README's: compared with numbers and instructions masked)";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, CheckReportText, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
