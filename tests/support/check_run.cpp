/*
 * Runs a checking tool and turns its standard output into a map from property to verdict. Each
 * line goes through parse_verdict, and a line it refuses is kept in report.unparsed, so no line is
 * dropped. The exit status is passed on without being compared with the verdicts.
 */
#include "check_run.h"

#include <sstream>
#include <utility>

#include "process_run.h"

namespace sample_test {
namespace {

// "ok   <property>: <found>" or "FAIL <property>: <found>".
bool parse_verdict(const std::string& line, std::string& property, Verdict& verdict) {
  std::string rest;
  if (line.rfind("ok   ", 0) == 0) {
    verdict.ok = true;
    rest = line.substr(5);
  } else if (line.rfind("FAIL ", 0) == 0) {
    verdict.ok = false;
    rest = line.substr(5);
  } else {
    return false;
  }
  // Splits at the first colon, so the found text may hold colons itself: "ok   a: b:c" gives
  // property "a" and found "b:c".
  std::size_t colon = rest.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  property = rest.substr(0, colon);
  verdict.found = rest.substr(colon + 1);
  if (!verdict.found.empty() && verdict.found.front() == ' ') verdict.found.erase(0, 1);
  return property.find(' ') == std::string::npos;
}

}  // namespace

CheckReport run_check(const std::string& tool, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {tool};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessRun run = run_process(argv);
  CheckReport report;
  report.exit_status = run.exit_status;
  report.out = std::move(run.out);
  report.err = std::move(run.err);

  std::istringstream lines(report.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::string property;
    Verdict verdict;
    // The first verdict on a property stands; a repeat lands in unparsed.
    if (parse_verdict(line, property, verdict) && !report.verdicts.contains(property)) {
      report.verdicts[property] = verdict;
    } else {
      report.unparsed.push_back(line);
    }
  }
  return report;
}

}  // namespace sample_test
