// Wrong files the tool reads: each must make `groundtruth check` fail one
// property, with the row's whole line, while every line stays a verdict.
// Each row is a copy of a deliverable that passes every check, changed in
// one way (or put under another deliverable's name, or checked as one). One
// table, grouped by property in the check table's order.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "wrong_case.h"

namespace groundtruth {
class Facts;
struct Function;
}

namespace sample_test {

class ElfImage;

struct WrongFile {
  const char* name;
  // Writes the file under `out` (a path of its own) and gives the arguments after "check".
  std::function<std::vector<std::string>(const std::string& out)> make;
  const char* property;    // must then fail
  std::string fails_with;  // the property's whole line

  WrongCase wrong_case() const { return {name, property, Made::by_file_edit, fails_with}; }
};

inline void PrintTo(const WrongFile& w, std::ostream* os) { *os << w.name; }

std::vector<WrongFile> wrong_files();

// Every absolute reference of DataInText to number, as a displacement or an
// immediate (both an instruction's last four bytes), made one to `to`.
// Throws when DataInText makes none.
void point_number_references_at(ElfImage& image, const groundtruth::Facts& truth, uint64_t to);

// main's calls of TailCaller and TailCallHardCaller swapped (each call's
// rel32, its last four bytes, pointed at the other). Throws unless main
// calls each once.
void swap_main_tail_caller_calls(ElfImage& image, const groundtruth::Facts& truth);

// `code` in place of a run of whole instructions of `fn` (after its first)
// that move no control and that more code of the same block follows.
// Throws when `fn` has no such run of `code`'s size.
void put_in_block(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                  const std::vector<uint8_t>& code);

}  // namespace sample_test
