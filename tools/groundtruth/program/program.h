// The sample program as its executables must show it: its functions with
// their source files in link order, and the calls and jumps its source makes.
// The checks compare what the file shows against this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace groundtruth {

struct ProgramFunction {
  std::string name;
  std::string source;
  bool in_reduced = true;  // the reduced variant keeps it
};

// In link order of the sources, and within each source in source order.
const std::vector<ProgramFunction>& program_functions();
// The program's source files in link order.
const std::vector<std::string>& program_sources();
// The functions one variant has, in the order above.
std::vector<std::string> variant_functions(bool reduced);

bool is_program_function(const std::string& name);
std::string source_of(const std::string& name);  // "" for other names
// Whether `name` is one of the functions of the source file nonret.cpp.
bool defined_in_nonret_source(const std::string& name);

// The function's C declaration in the variant, e.g. "int TailCaller(int a)";
// "" for other names. The reduced variant's SwitchStatement takes one argument.
std::string prototype_of(const std::string& name, bool reduced);
// The functions that never return to their callers on the arguments the
// program gives them: the functions of nonret.cpp.
bool never_returns(const std::string& name);

// `number`'s size: extern const int number[5].
constexpr uint64_t kNumberBytes = 20;

// A call or jump the source makes (at one call site or more).
struct ExpectedTransfer {
  std::string from;
  std::string to;
  unsigned sites = 1;  // call sites the source has for it
};

// Calls between program functions; the jumps are the calls in tail position.
// Each caller's calls are listed in the order its source makes them.
const std::vector<ExpectedTransfer>& expected_calls(bool reduced);
const std::vector<ExpectedTransfer>& expected_tail_jumps();
// The program functions main calls, in the order of their first call in the
// variant's source (each once, though main calls VariableNumberArgs twice).
std::vector<std::string> main_calls_in_order(bool reduced);
// What each caller calls or jumps to among the variant's program functions
// (calls and tail jumps together), with the source's call sites for each.
std::vector<ExpectedTransfer> expected_program_callees(const std::string& from, bool reduced);

// `number`: five 4-byte values, these.
inline constexpr uint64_t kNumberSize = 20;
inline const std::vector<int32_t> kNumberValues = {4657, 43937, 17161, 26795, 35103};
// Calls of the C library's printf, exit and __isoc99_scanf.
const std::vector<ExpectedTransfer>& expected_library_calls(bool reduced);

}  // namespace groundtruth
