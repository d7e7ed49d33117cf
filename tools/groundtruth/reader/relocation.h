// A relocation the loader (or a static file's start-up code) applies: where
// it writes, how many bytes, of which type, for which symbol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace groundtruth {

struct Relocation {
  std::string table;  // what listed it: "DT_JMPREL", "DT_REL", or a section's name
  uint64_t at = 0;    // the address it writes
  uint64_t size = 0;  // the bytes it writes there
  unsigned type = 0;  // R_386_* or R_X86_64_*
  std::string symbol;             // "" for none
  bool symbol_defined = false;    // the symbol is defined in the file
  uint64_t symbol_value = 0;      // its value, when it is
  std::optional<int64_t> addend;  // of a RELA entry
};

// The types are the processor's: `x86_64` for EM_X86_64 (whose x32 files
// are 32-bit ELF), else EM_386's.
// "R_386_GLOB_DAT", or "relocation type 99" for one this reader does not name.
std::string relocation_type_name(bool x86_64, unsigned type);
// The bytes a relocation of `type` writes in a file of `word_size`-byte
// addresses; a copy relocation writes its symbol's size.
uint64_t relocation_size(bool x86_64, unsigned type, unsigned word_size, uint64_t symbol_size);
// Adds the load base to what the file holds (R_*_RELATIVE).
bool is_relative_relocation(bool x86_64, unsigned type);
// Calls a resolver function at load time and writes what it returns
// (R_*_IRELATIVE).
bool is_irelative_relocation(bool x86_64, unsigned type);

}  // namespace groundtruth
