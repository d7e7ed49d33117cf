// The section headers that describe what the loader reads (.interp,
// .dynamic, .dynstr, .dynsym, .gnu.version_r, .gnu.version), held against
// what it reads: each must lie where the program header or dynamic entry
// puts its table, hold as much, link to the string table the loader uses,
// and list the same imports. Every disagreement is a fault naming both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dynamic_tables.h"
#include "loader_view.h"

namespace groundtruth {

class ElfFile;

// PT_INTERP as the kernel reads it.
struct InterpreterHeader {
  uint64_t address = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  std::string path;  // up to its first NUL
};

void hold_section_headers(const ElfFile& file, const std::optional<InterpreterHeader>& interpreter,
                          const DynamicTables& tables, std::vector<Fault>& faults);

}  // namespace groundtruth
