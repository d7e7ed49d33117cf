// Every function of a file's executable sections, the program's and all
// others (the C library's, the start-up code's): from the file's own symbol
// table when it keeps one, else from its twin's, else, for a stripped file
// given alone, from its call-frame entries.
#pragma once

#include "call_frames.h"
#include "elf_file.h"
#include "facts_builder.h"

namespace groundtruth {

// Fills `found`'s file_functions and file_functions_from.
void read_file_functions(const ElfFile& file, const ElfFile* twin, const CallFrames& frames, Found& found);

}  // namespace groundtruth
