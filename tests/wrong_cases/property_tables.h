// The tables of wrong cases, one a property of the check, each defined in
// the file of its name beside this one (symbols_cases.cpp: every way that
// `symbols` must fail), and what their rows share. wrong_cases.h puts them
// in the check table's order.
#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "wrong_case.h"

namespace sample_test {

std::vector<WrongCase> processor_cases();
std::vector<WrongCase> compiler_cases();
std::vector<WrongCase> fixed_base_cases();
std::vector<WrongCase> loadable_cases();
std::vector<WrongCase> linking_cases();
std::vector<WrongCase> imports_cases();
std::vector<WrongCase> symbols_cases();
std::vector<WrongCase> no_debug_cases();
std::vector<WrongCase> call_frames_cases();
std::vector<WrongCase> layout_cases();
std::vector<WrongCase> number_cases();
std::vector<WrongCase> switch_cases();
std::vector<WrongCase> targets_cases();
std::vector<WrongCase> tail_calls_cases();
std::vector<WrongCase> nonret_calls_cases();
std::vector<WrongCase> exit_calls_cases();
std::vector<WrongCase> switch_arguments_cases();
std::vector<WrongCase> no_copied_bodies_cases();
std::vector<WrongCase> cmov_cases();
std::vector<WrongCase> separate_pieces_cases();

// The properties read from the program's code, which a build setting that
// changes the code or how the program is found may break along with its
// own; and `more` besides.
inline std::set<std::string> code_shapes_and(std::initializer_list<std::string> more = {}) {
  std::set<std::string> properties = {"layout",     "number",       "switch",           "tail-calls",
                                      "nonret-calls", "exit-calls", "switch-arguments", "no-copied-bodies"};
  properties.insert(more);
  return properties;
}

}  // namespace sample_test
