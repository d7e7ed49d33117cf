/*
 * Gathers symbols or call-frame entries into a map keyed by start address, so that each start
 * yields one record, and stores the records in `found` with a note of their source. One source
 * serves the whole file; sources are never merged. `found.file.has_symbol_table` must be set
 * beforehand.
 */
#include "file_functions.h"

#include <algorithm>
#include <map>

#include "file_structure.h"

namespace groundtruth {

namespace {

// The function symbols (indirect ones too: the C library's string functions)
// defined in executable sections, one function per start.
std::vector<FoundFileFunction> symbol_functions(const ElfFile& symbols) {
  std::map<uint64_t, FoundFileFunction> by_start;
  for (const auto& s : symbols.symbols()) {
    bool code = s.type == SymbolType::function || s.type == SymbolType::indirect_function;
    if (!code || !s.defined() || s.name.empty() || !holds_code(symbols.section_of(s))) continue;
    // A new start gets a record whose end is 0, so sizes 16 and 32 at 0x1000 leave 0x1020.
    FoundFileFunction& f = by_start[s.value];
    f.start = s.value;
    // Aliases at one start may give sizes that differ: the largest covers them.
    f.end = std::max(f.end, s.value + s.size);
    // Names keep symbol order, and the builder takes the first as the label.
    if (std::find(f.names.begin(), f.names.end(), s.name) == f.names.end()) f.names.push_back(s.name);
  }
  std::vector<FoundFileFunction> out;
  for (auto& [start, f] : by_start) out.push_back(std::move(f));
  return out;
}

// Names stay empty here, so the builder labels these by program function or address.
std::vector<FoundFileFunction> frame_functions(const ElfFile& file, const CallFrames& frames) {
  std::map<uint64_t, FoundFileFunction> by_start;
  for (const auto& e : frames.entries()) {
    if (!holds_code(file.section_at(e.start))) continue;
    FoundFileFunction& f = by_start[e.start];
    f.start = e.start;
    f.end = std::max(f.end, e.end);
  }
  std::vector<FoundFileFunction> out;
  for (auto& [start, f] : by_start) out.push_back(std::move(f));
  return out;
}

}  // namespace

void read_file_functions(const ElfFile& file, const ElfFile* twin, const CallFrames& frames, Found& found) {
  // A symbol table without usable functions gives an empty list, with no fallback.
  if (found.file.has_symbol_table) {
    found.file_functions = symbol_functions(file);
    found.file_functions_from = FileFunctionsFrom::symbol_table;
  } else if (twin != nullptr) {
    found.file_functions = symbol_functions(*twin);
    found.file_functions_from = FileFunctionsFrom::twin_symbol_table;
  } else {
    found.file_functions = frame_functions(file, frames);
    found.file_functions_from = FileFunctionsFrom::call_frames;
  }
}

}  // namespace groundtruth
