// Finds the program's functions in a file: from its own symbol table, or
// from its unstripped twin's (checked to hold the same code and, where the
// file's own structure names them, the same names), or, for a stripped file
// given alone, from its call-frame entries starting at the `main` that the
// entry code hands to the C library, named from the code's calls
// (structural_names.h).
#pragma once

#include "call_frames.h"
#include "code_cache.h"
#include "decoder.h"
#include "elf_file.h"
#include "facts_builder.h"

namespace groundtruth {

// Fills `found`'s main_from_entry, located_by, naming_problems, functions
// (ranges and call-frame entries; their code is taken later), number
// (address and size), library_functions and clone_symbols. Returns the file
// whose symbols gave the functions' and number's bounds (the twin, perhaps):
// a bound that does not fit the code is that file's fault. Null when the
// bounds came from the file's own call frames.
const ElfFile* locate(const ElfFile& file, const ElfFile* twin, const CallFrames& frames, const Decoder& decoder,
                      CodeCache& code, Found& found);

}  // namespace groundtruth
