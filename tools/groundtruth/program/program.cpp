/*
 * Answers questions about the sample program from tables built once, on first use. Lookups by
 * enumerator index a table directly, so row order must follow the enum, while lookups by name scan
 * the rows and compare exactly. Calls and library calls are written down for the full variant, and
 * the reduced lists are filtered from them by the in_reduced flag. call_sites then merges calls
 * and tail jumps into one entry per pair, and expected_program_callees picks one caller's entries
 * out of that.
 */
#include "program.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

namespace groundtruth {

namespace {

using F = SampleFunction;

struct FunctionInfo {
  F id;
  std::string name;
  std::string source;
  bool in_reduced;
  std::string prototype;  // as sample/sample.h declares it
  std::string reduced_prototype;
};

// One row per function, in the order of SampleFunction.
const std::vector<FunctionInfo>& table() {
  // Adding an enumerator means adding a row at the same place: a row out of order would give one
  // function another's name, source and prototype without any error.
  static const std::vector<FunctionInfo> rows = {
      {F::main, "main", "test.cpp", true, "int main(void)", "int main(void)"},
      {F::SwitchStatement, "SwitchStatement", "indirect.cpp", true, "int SwitchStatement(int v, int w)",
       "int SwitchStatement(int v)"},
      {F::VariableNumberArgs, "VariableNumberArgs", "indirect.cpp", false, "int VariableNumberArgs(int count, ...)", ""},
      {F::NonReturnCall1, "NonReturnCall1", "nonret.cpp", true, "int NonReturnCall1(int a)", "int NonReturnCall1(int a)"},
      {F::NonReturnCall2, "NonReturnCall2", "nonret.cpp", true, "int NonReturnCall2(int a)", "int NonReturnCall2(int a)"},
      {F::NonReturnCallTestHard, "NonReturnCallTestHard", "nonret.cpp", true, "int NonReturnCallTestHard(int a)",
       "int NonReturnCallTestHard(int a)"},
      {F::NonReturnCallTestEasy, "NonReturnCallTestEasy", "nonret.cpp", true, "int NonReturnCallTestEasy(int a)",
       "int NonReturnCallTestEasy(int a)"},
      {F::TailCallHardCallee, "TailCallHardCallee", "tailcalls.cpp", false, "int TailCallHardCallee(int c)", ""},
      {F::TailCallHardCaller, "TailCallHardCaller", "tailcalls.cpp", false, "int TailCallHardCaller(int a)", ""},
      {F::TailCallee, "TailCallee", "tailcalls.cpp", true, "int TailCallee(int v)", "int TailCallee(int v)"},
      {F::TailCaller, "TailCaller", "tailcalls.cpp", true, "int TailCaller(int a)", "int TailCaller(int a)"},
      {F::DataInText, "DataInText", "data.cpp", true, "int DataInText(int v)", "int DataInText(int v)"},
  };
  return rows;
}

// Does no range check, so f must be a declared enumerator: NonReturnCall1 has value 3 and gets the
// fourth row.
const FunctionInfo& info(F f) { return table()[static_cast<size_t>(f)]; }

struct LibraryInfo {
  LibraryFunction id;
  // The name as a symbol table shows it, so looking up "scanf" finds nothing while
  // "__isoc99_scanf" finds LibraryFunction::scanf.
  std::string name;
};

const std::vector<LibraryInfo>& library_table() {
  static const std::vector<LibraryInfo> rows = {
      {LibraryFunction::scanf, "__isoc99_scanf"},
      {LibraryFunction::printf, "printf"},
      {LibraryFunction::exit, "exit"},
  };
  return rows;
}

// The reduced variant keeps the full variant's transfers between the
// functions it has.
template <typename T>
std::vector<T> kept_in_reduced(const std::vector<T>& all) {
  std::vector<T> out;
  // The choice is made at compile time because a library call's `to` is a LibraryFunction, which
  // in_reduced does not accept; such a call is kept by its caller alone. Of the seven library call
  // entries, five remain.
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const T& t) {
    if constexpr (std::is_same_v<T, ExpectedTransfer>) return in_reduced(t.from) && in_reduced(t.to);
    else return in_reduced(t.from);
  });
  return out;
}

}  // namespace

const std::vector<SampleFunction>& sample_functions() {
  static const std::vector<SampleFunction> all = [] {
    std::vector<SampleFunction> out;
    for (const auto& row : table()) out.push_back(row.id);
    return out;
  }();
  return all;
}

std::vector<SampleFunction> variant_functions(bool reduced) {
  std::vector<SampleFunction> out;
  for (const auto& row : table())
    if (!reduced || row.in_reduced) out.push_back(row.id);
  return out;
}

const std::vector<std::string>& program_sources() {
  static const std::vector<std::string> sources = {"test.cpp", "indirect.cpp", "nonret.cpp", "tailcalls.cpp",
                                                   "data.cpp"};
  return sources;
}

const std::string& name_of(SampleFunction f) { return info(f).name; }

std::optional<SampleFunction> sample_function_named(std::string_view name) {
  for (const auto& row : table())
    if (row.name == name) return row.id;
  return std::nullopt;
}

const std::string& source_of(SampleFunction f) { return info(f).source; }
bool in_reduced(SampleFunction f) { return info(f).in_reduced; }

const std::string& prototype_of(SampleFunction f, bool reduced) {
  // A function the reduced variant lacks still gets its full declaration when `reduced` is set.
  return reduced && info(f).in_reduced ? info(f).reduced_prototype : info(f).prototype;
}

// Decided by source file alone, so a new row from nonret.cpp counts as never returning at once.
bool never_returns(SampleFunction f) { return info(f).source == "nonret.cpp"; }

// The number of statuses must agree with the exit sites in expected_library_calls: one each for
// NonReturnCall1 and NonReturnCall2, two for NonReturnCallTestEasy. NonReturnCallTestHard gets the
// empty list, since it reaches exit only through the functions it calls.
const std::vector<int64_t>& exit_statuses(SampleFunction f) {
  static const std::vector<int64_t> none;
  static const std::vector<int64_t> nrc1 = {1};
  static const std::vector<int64_t> nrc2 = {0};
  static const std::vector<int64_t> easy = {0, -1};
  switch (f) {
    case F::NonReturnCall1: return nrc1;
    case F::NonReturnCall2: return nrc2;
    case F::NonReturnCallTestEasy: return easy;
    default: return none;
  }
}

const std::string& name_of(LibraryFunction f) { return library_table()[static_cast<size_t>(f)].name; }

std::vector<std::string> library_function_names() {
  std::vector<std::string> out;
  for (const auto& row : library_table()) out.push_back(row.name);
  return out;
}

std::optional<LibraryFunction> library_function_named(std::string_view name) {
  for (const auto& row : library_table())
    if (row.name == name) return row.id;
  return std::nullopt;
}

const std::vector<ExpectedTransfer>& expected_calls(bool reduced) {
  // TailCaller's call of TailCallee stands here and again among the tail jumps, as two separate
  // call sites. The order of main's rows matters, because main_calls_in_order returns it as it
  // stands.
  static const std::vector<ExpectedTransfer> full = {
      {F::main, F::TailCaller},
      {F::main, F::SwitchStatement},
      {F::main, F::VariableNumberArgs, 2},
      {F::main, F::TailCallHardCaller},
      {F::main, F::NonReturnCallTestEasy},
      {F::main, F::NonReturnCallTestHard},
      {F::main, F::DataInText},
      {F::NonReturnCall1, F::NonReturnCall2},
      {F::NonReturnCall2, F::NonReturnCall1},
      {F::NonReturnCallTestHard, F::NonReturnCall1, 2},
      {F::NonReturnCallTestHard, F::NonReturnCall2},
      {F::TailCaller, F::TailCallee},
  };
  static const std::vector<ExpectedTransfer> reduced_calls = kept_in_reduced(full);
  return reduced ? reduced_calls : full;
}

const std::vector<ExpectedTransfer>& expected_tail_jumps() {
  static const std::vector<ExpectedTransfer> jumps = {
      {F::TailCaller, F::TailCallee},
      {F::TailCallHardCaller, F::TailCallHardCallee},
      {F::TailCallHardCallee, F::TailCallHardCaller},
  };
  return jumps;
}

std::vector<SampleFunction> main_calls_in_order(bool reduced) {
  std::vector<SampleFunction> out;
  // Nothing removes duplicates here: each callee comes out once because repeated calls are one
  // entry with a higher `sites`.
  for (const auto& t : expected_calls(reduced))
    if (t.from == F::main) out.push_back(t.to);
  return out;
}

std::vector<ExpectedTransfer> expected_program_callees(SampleFunction from, bool reduced) {
  std::vector<ExpectedTransfer> out;
  for (const auto& t : call_sites(reduced))
    if (t.from == from) out.push_back(t);
  return out;
}

std::vector<ExpectedTransfer> call_sites(bool reduced) {
  std::vector<ExpectedTransfer> out;
  auto add = [&](const ExpectedTransfer& t) {
    // Needed for the tail jumps, which come as the full variant's list whatever `reduced` says;
    // expected_calls has already filtered its own.
    if (reduced && !(in_reduced(t.from) && in_reduced(t.to))) return;
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const ExpectedTransfer& o) { return o.from == t.from && o.to == t.to; });
    if (same == out.end()) {
      out.push_back(t);
    } else {
      // TailCaller to TailCallee comes once from the calls and once from the jumps, giving 1 + 1 =
      // 2 sites. The entry is a copy, so the static tables keep their counts.
      same->sites += t.sites;
    }
  };
  // Calls go in first, so pairs known only as tail jumps follow them: the full variant's 12
  // entries gain two, the reduced variant's 10 gain none.
  for (const auto& t : expected_calls(reduced)) add(t);
  for (const auto& t : expected_tail_jumps()) add(t);
  return out;
}

const std::vector<ExpectedLibraryCall>& expected_library_calls(bool reduced) {
  using L = LibraryFunction;
  static const std::vector<ExpectedLibraryCall> full = {
      {F::main, L::scanf},           {F::VariableNumberArgs, L::printf}, {F::NonReturnCall1, L::exit},
      {F::NonReturnCall2, L::exit},  {F::NonReturnCallTestEasy, L::exit, 2}, {F::TailCallee, L::printf},
      {F::TailCallHardCallee, L::printf, 2},
  };
  static const std::vector<ExpectedLibraryCall> reduced_calls = kept_in_reduced(full);
  return reduced ? reduced_calls : full;
}

}  // namespace groundtruth
