// Finds the program's functions in a file: from its own symbol table, or
// from its unstripped twin's (checked to hold the same code), or, for a
// stripped file given alone, from its call-frame entries starting at the
// `main` that the entry code hands to the C library, named from the code's
// calls (structural_names.h).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "call_frames.h"
#include "decoder.h"
#include "elf_file.h"
#include "facts.h"

namespace groundtruth {

struct Located {
  std::vector<Function> functions;  // in address order; no code decoded yet
  std::optional<NumberTable> number;  // address and size only
  std::string located_by;
  std::optional<uint64_t> main_from_entry;
  std::map<uint64_t, std::string> library_functions;  // code address -> C library name
  std::vector<std::string> clone_symbols;
  // What a stripped file's structure lacked to name its functions; empty
  // when names were found.
  std::vector<std::string> naming_problems;
  // The file whose symbols gave the functions' and number's bounds (the
  // twin, perhaps): a bound that does not fit the code is that file's fault.
  // Null when the bounds came from the file's own call frames.
  const ElfFile* bounds_from = nullptr;
};

Located locate(const ElfFile& file, const ElfFile* twin, const CallFrames& frames,
               const Decoder& decoder, Arch arch);

}  // namespace groundtruth
