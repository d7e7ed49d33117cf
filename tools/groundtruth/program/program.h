// The sample program as its executables must show it: its functions by
// identity, with their names and source files in link order, and the calls
// and jumps its source makes. The checks compare what a file shows with this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace groundtruth {

// The sample's functions, in link order of their sources and within each
// source in source order.
enum class SampleFunction : uint8_t {
  main,
  SwitchStatement,
  VariableNumberArgs,
  NonReturnCall1,
  NonReturnCall2,
  NonReturnCallTestHard,
  NonReturnCallTestEasy,
  TailCallHardCallee,
  TailCallHardCaller,
  TailCallee,
  TailCaller,
  DataInText,
};

// The C library functions the program calls.
enum class LibraryFunction : uint8_t { scanf, printf, exit };

// Every sample function, in the order above.
const std::vector<SampleFunction>& sample_functions();
// The functions one variant has, in the order above.
std::vector<SampleFunction> variant_functions(bool reduced);
// The program's source files in link order.
const std::vector<std::string>& program_sources();

// The exact symbol name, e.g. "TailCaller".
const std::string& name_of(SampleFunction f);
// The function a symbol name stands for; none for other names.
std::optional<SampleFunction> sample_function_named(std::string_view name);
// The source file it comes from, e.g. "tailcalls.cpp".
const std::string& source_of(SampleFunction f);
// Whether the reduced variant keeps it.
bool in_reduced(SampleFunction f);
// The function's C declaration in the variant, e.g. "int TailCaller(int a)".
// The reduced variant's SwitchStatement takes one argument.
const std::string& prototype_of(SampleFunction f, bool reduced);
// The functions of nonret.cpp: on the arguments the program gives them they
// never return to their callers.
bool never_returns(SampleFunction f);

// The statuses the function passes to exit, one a call site of the source,
// in source order; empty for a function that does not call exit.
const std::vector<int64_t>& exit_statuses(SampleFunction f);

// The library function's symbol name, e.g. "__isoc99_scanf".
const std::string& name_of(LibraryFunction f);
std::optional<LibraryFunction> library_function_named(std::string_view name);
// The symbol names of every library function the program calls.
std::vector<std::string> library_function_names();

// `number`: a symbol of this name, five 4-byte values, these.
inline constexpr const char* kNumberSymbol = "number";
inline constexpr uint64_t kNumberSize = 20;
inline const std::vector<int32_t> kNumberValues = {4657, 43937, 17161, 26795, 35103};

// A call or jump the source makes between two of its functions (at one call
// site or more).
struct ExpectedTransfer {
  SampleFunction from;
  SampleFunction to;
  unsigned sites = 1;  // call sites the source has for it
};

// A call of the C library the source makes (at one call site or more).
struct ExpectedLibraryCall {
  SampleFunction from;
  LibraryFunction to;
  unsigned sites = 1;  // call sites the source has for it
};

// Calls between program functions; the jumps are the calls in tail position.
// Each caller's calls are listed in the order its source makes them.
const std::vector<ExpectedTransfer>& expected_calls(bool reduced);
// The full variant's calls in tail position, each made as a jump.
const std::vector<ExpectedTransfer>& expected_tail_jumps();
// The one call in tail position that the reduced variant may make as a jump.
inline constexpr ExpectedTransfer kReducedOptionalTailJump{SampleFunction::TailCaller, SampleFunction::TailCallee};
// The program functions main calls, in the order of their first call in the
// variant's source (each once, though main calls VariableNumberArgs twice).
std::vector<SampleFunction> main_calls_in_order(bool reduced);
// What `from` calls or jumps to among the variant's program functions (calls
// and tail jumps together), with the source's call sites for each.
std::vector<ExpectedTransfer> expected_program_callees(SampleFunction from, bool reduced);
const std::vector<ExpectedLibraryCall>& expected_library_calls(bool reduced);
// Every call site between the variant's program functions in its source,
// calls and calls in tail position together, one entry a caller and callee.
std::vector<ExpectedTransfer> call_sites(bool reduced);

}  // namespace groundtruth
