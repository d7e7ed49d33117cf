#include "program.h"

#include <algorithm>
#include <iterator>

namespace groundtruth {

const std::vector<ProgramFunction>& program_functions() {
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

bool is_program_function(const std::string& name) { return !source_of(name).empty(); }

std::string source_of(const std::string& name) {
  const auto& fs = program_functions();
  auto it = std::find_if(fs.begin(), fs.end(), [&](const ProgramFunction& f) { return f.name == name; });
  return it == fs.end() ? "" : it->source;
}

bool defined_in_nonret_source(const std::string& name) { return source_of(name) == "nonret.cpp"; }

std::string prototype_of(const std::string& name, bool reduced) {
  // As sample/sample.h declares them; main takes nothing.
  static const std::vector<std::pair<std::string, std::string>> declarations = {
      {"main", "int main(void)"},
      {"SwitchStatement", "int SwitchStatement(int v, int w)"},
      {"VariableNumberArgs", "int VariableNumberArgs(int count, ...)"},
      {"NonReturnCall1", "int NonReturnCall1(int a)"},
      {"NonReturnCall2", "int NonReturnCall2(int a)"},
      {"NonReturnCallTestHard", "int NonReturnCallTestHard(int a)"},
      {"NonReturnCallTestEasy", "int NonReturnCallTestEasy(int a)"},
      {"TailCallHardCallee", "int TailCallHardCallee(int c)"},
      {"TailCallHardCaller", "int TailCallHardCaller(int a)"},
      {"TailCallee", "int TailCallee(int v)"},
      {"TailCaller", "int TailCaller(int a)"},
      {"DataInText", "int DataInText(int v)"},
  };
  if (reduced && name == "SwitchStatement") return "int SwitchStatement(int v)";
  for (const auto& [n, declaration] : declarations)
    if (n == name) return declaration;
  return "";
}

bool never_returns(const std::string& name) { return defined_in_nonret_source(name); }

namespace {

// The reduced variant keeps the full variant's transfers between the functions
// it has; C library callees are kept as they are.
std::vector<ExpectedTransfer> kept_in_reduced(const std::vector<ExpectedTransfer>& all) {
  auto kept = [](const std::string& name) {
    const auto& fs = program_functions();
    auto it = std::find_if(fs.begin(), fs.end(), [&](const ProgramFunction& f) { return f.name == name; });
    return it == fs.end() || it->in_reduced;
  };
  std::vector<ExpectedTransfer> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [&](const ExpectedTransfer& t) { return kept(t.from) && kept(t.to); });
  return out;
}

}  // namespace

const std::vector<ExpectedTransfer>& expected_calls(bool reduced) {
  static const std::vector<ExpectedTransfer> full = {
      {"main", "TailCaller"},
      {"main", "SwitchStatement"},
      {"main", "VariableNumberArgs", 2},
      {"main", "TailCallHardCaller"},
      {"main", "NonReturnCallTestEasy"},
      {"main", "NonReturnCallTestHard"},
      {"main", "DataInText"},
      {"NonReturnCall1", "NonReturnCall2"},
      {"NonReturnCall2", "NonReturnCall1"},
      {"NonReturnCallTestHard", "NonReturnCall1", 2},
      {"NonReturnCallTestHard", "NonReturnCall2"},
      {"TailCaller", "TailCallee"},
  };
  static const std::vector<ExpectedTransfer> reduced_calls = kept_in_reduced(full);
  return reduced ? reduced_calls : full;
}

const std::vector<ExpectedTransfer>& expected_tail_jumps() {
  static const std::vector<ExpectedTransfer> jumps = {
      {"TailCaller", "TailCallee"},
      {"TailCallHardCaller", "TailCallHardCallee"},
      {"TailCallHardCallee", "TailCallHardCaller"},
  };
  return jumps;
}

std::vector<std::string> main_calls_in_order(bool reduced) {
  std::vector<std::string> out;
  for (const auto& t : expected_calls(reduced)) {
    if (t.from == "main") out.push_back(t.to);
  }
  return out;
}

std::vector<ExpectedTransfer> expected_program_callees(const std::string& from, bool reduced) {
  std::vector<ExpectedTransfer> out;
  auto add = [&](const ExpectedTransfer& t) {
    if (t.from != from) return;
    auto same = std::find_if(out.begin(), out.end(), [&](const ExpectedTransfer& o) { return o.to == t.to; });
    if (same == out.end()) out.push_back(t);
  };
  for (const auto& t : expected_calls(reduced)) add(t);
  auto kept = variant_functions(reduced);
  for (const auto& t : expected_tail_jumps()) {
    if (std::find(kept.begin(), kept.end(), t.from) != kept.end() &&
        std::find(kept.begin(), kept.end(), t.to) != kept.end()) {
      add(t);
    }
  }
  return out;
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
  static const std::vector<ExpectedTransfer> reduced_calls = kept_in_reduced(full);
  return reduced ? reduced_calls : full;
}

}  // namespace groundtruth
