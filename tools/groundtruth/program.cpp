/*
 * Holds what the sample program should contain, keyed by symbol name: its functions with their
 * source files, and the calls, tail jumps and library calls between them. Name lookups all go
 * through source_of, which searches the function table. The transfer lists are separate tables
 * written out once for each variant, so a change to the function table does not reach them. The
 * tables are function-local statics, so the references handed out stay valid until the program
 * ends.
 */
#include "program.h"

#include <algorithm>

namespace groundtruth {

const std::vector<ProgramFunction>& program_functions() {
  // A trailing false marks a function the reduced variant lacks. Three rows have it, leaving nine
  // of the twelve.
  static const std::vector<ProgramFunction> functions = {
      {"main", "test.cpp"},
      {"SwitchStatement", "indirect.cpp"},
      {"VariableNumberArgs", "indirect.cpp", false},
      {"NonReturnCall1", "nonret.cpp"},
      {"NonReturnCall2", "nonret.cpp"},
      {"NonReturnCallTestHard", "nonret.cpp"},
      {"NonReturnCallTestEasy", "nonret.cpp"},
      {"TailCallHardCallee", "tailcalls.cpp", false},
      {"TailCallHardCaller", "tailcalls.cpp", false},
      {"TailCallee", "tailcalls.cpp"},
      {"TailCaller", "tailcalls.cpp"},
      {"DataInText", "data.cpp"},
  };
  return functions;
}

const std::vector<std::string>& program_sources() {
  static const std::vector<std::string> sources = {"test.cpp", "indirect.cpp", "nonret.cpp",
                                                   "tailcalls.cpp", "data.cpp"};
  return sources;
}

std::vector<std::string> variant_functions(bool reduced) {
  std::vector<std::string> out;
  for (const auto& f : program_functions()) {
    if (!reduced || f.in_reduced) out.push_back(f.name);
  }
  return out;
}

// An empty source means an unknown name, so each row of the table needs a source that is not
// empty.
bool is_program_function(const std::string& name) { return !source_of(name).empty(); }

// The match is exact: a suffixed name such as main.cold yields the empty string, and callers must
// strip the suffix first.
std::string source_of(const std::string& name) {
  const auto& fs = program_functions();
  auto it = std::find_if(fs.begin(), fs.end(), [&](const ProgramFunction& f) { return f.name == name; });
  return it == fs.end() ? "" : it->source;
}

bool is_nonret_function(const std::string& name) { return source_of(name) == "nonret.cpp"; }

const std::vector<ExpectedTransfer>& expected_calls(bool reduced) {
  static const std::vector<ExpectedTransfer> full = {
      {"main", "TailCaller"},
      {"main", "SwitchStatement"},
      {"main", "VariableNumberArgs"},
      {"main", "TailCallHardCaller"},
      {"main", "NonReturnCallTestEasy"},
      {"main", "NonReturnCallTestHard"},
      {"main", "DataInText"},
      {"NonReturnCall1", "NonReturnCall2"},
      {"NonReturnCall2", "NonReturnCall1"},
      {"NonReturnCallTestHard", "NonReturnCall1"},
      {"NonReturnCallTestHard", "NonReturnCall2"},
      {"TailCaller", "TailCallee"},
  };
  // These are the full list's twelve pairs less the two that lead to VariableNumberArgs and
  // TailCallHardCaller. A new pair between functions of both variants has to be added to both
  // lists.
  static const std::vector<ExpectedTransfer> reduced_calls = {
      {"main", "TailCaller"},
      {"main", "SwitchStatement"},
      {"main", "NonReturnCallTestEasy"},
      {"main", "NonReturnCallTestHard"},
      {"main", "DataInText"},
      {"NonReturnCall1", "NonReturnCall2"},
      {"NonReturnCall2", "NonReturnCall1"},
      {"NonReturnCallTestHard", "NonReturnCall1"},
      {"NonReturnCallTestHard", "NonReturnCall2"},
      {"TailCaller", "TailCallee"},
  };
  return reduced ? reduced_calls : full;
}

// There is no variant parameter, so the two TailCallHard pairs are returned for the reduced
// variant too. TailCaller to TailCallee also stands in expected_calls; those two pairs do not.
const std::vector<ExpectedTransfer>& expected_tail_jumps() {
  static const std::vector<ExpectedTransfer> jumps = {
      {"TailCaller", "TailCallee"},
      {"TailCallHardCaller", "TailCallHardCallee"},
      {"TailCallHardCallee", "TailCallHardCaller"},
  };
  return jumps;
}

const std::vector<ExpectedTransfer>& expected_library_calls(bool reduced) {
  static const std::vector<ExpectedTransfer> full = {
      {"main", "__isoc99_scanf"},
      {"VariableNumberArgs", "printf"},
      {"NonReturnCall1", "exit"},
      {"NonReturnCall2", "exit"},
      {"NonReturnCallTestEasy", "exit"},
      {"TailCallHardCallee", "printf"},
      {"TailCallee", "printf"},
  };
  // The printf calls of VariableNumberArgs and TailCallHardCallee drop out with their callers.
  static const std::vector<ExpectedTransfer> reduced_calls = {
      {"main", "__isoc99_scanf"},
      {"NonReturnCall1", "exit"},
      {"NonReturnCall2", "exit"},
      {"NonReturnCallTestEasy", "exit"},
      {"TailCallee", "printf"},
  };
  return reduced ? reduced_calls : full;
}

}  // namespace groundtruth
