/*
 * Runs a fixed table of properties over one file's facts and turns the verdicts into printable
 * lines. Each row pairs a filter with a predicate, and the predicate runs only when the filter
 * accepts the file, so a property that does not apply leaves no line at all instead of a pass. Row
 * order is output order.
 */
#include "check_table.h"

#include "properties.h"
#include "text.h"

namespace groundtruth {

namespace {

bool all(const Facts&) { return true; }
bool full(const Facts& f) { return !f.reduced(); }
bool reduced(const Facts& f) { return f.reduced(); }
bool dynamic(const Facts& f) { return f.file().linking == Linking::dynamic_linked; }
bool i386(const Facts& f) { return f.file().arch == Arch::i386; }

}  // namespace

const std::vector<Property>& properties() {
  // Built once, on the first call; the reference handed out stays good between calls.
  static const std::vector<Property> table = {
      {"processor", all, check_processor},
      {"compiler", all, check_compiler},
      {"fixed-base", all, check_fixed_base},
      {"loadable", all, check_loadable},
      {"linking", all, check_linking},
      {"imports", dynamic, check_imports},
      {"symbols", all, check_symbols},
      {"no-debug", all, check_no_debug},
      {"call-frames", all, check_call_frames},
      {"layout", all, check_layout},
      {"number", all, check_number},
      {"switch", all, check_switch},
      {"targets", all, check_targets},
      {"tail-calls", all, check_tail_calls},
      {"nonret-calls", all, check_nonret_calls},
      {"exit-calls", all, check_exit_calls},
      {"switch-arguments", full, check_switch_arguments},
      {"no-copied-bodies", all, check_no_copied_bodies},
      {"cmov", i386, check_cmov},
      {"separate-pieces", reduced, check_separate_pieces},
  };
  return table;
}

std::vector<CheckLine> check_all(const Facts& facts) {
  std::vector<CheckLine> lines;
  for (const auto& p : properties()) {
    if (p.applies(facts)) lines.push_back({p.name, p.check(facts)});
  }
  return lines;
}

std::string format_line(const CheckLine& line) {
  // Both prefixes are five characters wide, so property names line up in one column whatever the
  // verdict.
  return std::string(line.result.ok ? "ok   " : "FAIL ") + line.property + ": " + one_line(line.result.found);
}

}  // namespace groundtruth
