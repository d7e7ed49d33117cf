// Wrong files the tool reads: each must make `groundtruth check` fail one
// property, with a phrase in its line, while every line stays a verdict.
// Each row is a copy of a deliverable that passes every check, changed in
// one way (or put under another deliverable's name, or checked as one). One
// table, grouped by property in the check table's order.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace sample_test {

struct WrongFile {
  const char* name;
  // Writes the file under `out` (a path of its own) and gives the arguments after "check".
  std::function<std::vector<std::string>(const std::string& out)> make;
  const char* property;  // must then fail
  std::string problem;   // a phrase its line must then hold
};

inline void PrintTo(const WrongFile& w, std::ostream* os) { *os << w.name; }

std::vector<WrongFile> wrong_files();

}  // namespace sample_test
