// Reads what an ELF file records about the tools that produced it: the
// compilers' .comment strings, a linker's version where the linker leaves
// one, and the C library's version string (static) or the symbol versions the
// file needs from it (dynamic). Nothing is assumed where the file is silent.
#pragma once

#include "elf_file.h"
#include "facts.h"

namespace groundtruth {

Toolchain read_toolchain(const ElfFile& file);

}  // namespace groundtruth
