// `groundtruth check` on the four deliverables: every property that applies
// to a deliverable holds (one test per property and deliverable), and the
// report lists exactly those properties, in order, and exits 0.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "check_run.h"
#include "deliverables.h"
#include "test_name.h"

namespace sample_test {
namespace {

// Turns the check command's report on each deliverable into test verdicts. Both suites take their
// parameters from deliverables() when the tests are registered, but the command runs only once a
// test body calls report_of(). Within one process, the tests of a deliverable then share that
// single run, whichever suite asks first.
const CheckReport& report_of(const Deliverable& d) {
  // Map nodes do not move on insertion, so a reference handed out earlier stays valid as later
  // reports are added.
  static std::map<std::string, CheckReport> reports;
  auto it = reports.find(d.name);
  if (it == reports.end()) {
    std::vector<std::string> args = {"check"};
    for (const std::string& a : file_arguments(d)) args.push_back(a);
    it = reports.emplace(d.name, run_check(GROUNDTRUTH, args)).first;
  }
  return it->second;
}

struct Row {
  Deliverable deliverable;
  std::string property;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing parameter, in
// place of the raw bytes of the struct.
void PrintTo(const Row& r, std::ostream* os) { *os << r.deliverable.name << " " << r.property; }

std::vector<Row> rows() {
  std::vector<Row> out;
  for (const auto& d : deliverables()) {
    for (const auto& p : check_properties(d)) out.push_back({d, p});
  }
  return out;
}

class PropertyHolds : public testing::TestWithParam<Row> {};

TEST_P(PropertyHolds, OnTheDeliverable) {
  const Row& row = GetParam();
  const CheckReport& report = report_of(row.deliverable);
  auto verdict = report.verdicts.find(row.property);
  // Must be an ASSERT: the lines below dereference the iterator, which is end() when the property
  // has no line.
  ASSERT_NE(verdict, report.verdicts.end()) << "no line for " << row.property << " in:\n" << report.out << report.err;
  EXPECT_TRUE(verdict->second.ok) << row.property << ": " << verdict->second.found;
  EXPECT_FALSE(verdict->second.found.empty()) << "the line says nothing about what was found";
}

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, PropertyHolds, testing::ValuesIn(rows()),
                         [](const testing::TestParamInfo<Row>& info) {
                           return test_name(info.param.deliverable.name + "_" + info.param.property);
                         });

class CheckReportOf : public testing::TestWithParam<Deliverable> {};

TEST_P(CheckReportOf, ListsTheApplicablePropertiesInOrderAndExitsZero) {
  const Deliverable& d = GetParam();
  const CheckReport& report = report_of(d);
  EXPECT_EQ(report.exit_status, 0) << report.out << report.err;
  EXPECT_EQ(report.err, "");
  // The streamed message is evaluated only on failure, so front() is not called on an empty
  // container.
  EXPECT_TRUE(report.unparsed.empty()) << "unparsed line: " << report.unparsed.front();
  std::vector<std::string> printed;
  std::istringstream lines(report.out);
  for (std::string line; std::getline(lines, line);) {
    // The name starts after a five-character verdict column: in "ok   switch: ..." the colon is at
    // 11, so 11 - 5 = 6 characters give "switch". The length test also skips empty lines.
    if (line.size() > 5) printed.push_back(line.substr(5, line.find(':') - 5));
  }
  // Whole-vector equality makes a missing, extra, repeated or misplaced property fail.
  EXPECT_EQ(printed, check_properties(d));
}

INSTANTIATE_TEST_SUITE_P(EveryDeliverable, CheckReportOf, testing::ValuesIn(deliverables()),
                         [](const testing::TestParamInfo<Deliverable>& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
