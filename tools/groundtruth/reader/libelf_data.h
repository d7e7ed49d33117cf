// libelf's view of a section, for the reader's structured readers (symbols,
// relocations, notes, version needs, call frames): inside the reader only,
// as libelf's headers are.
#pragma once

#include <libelf.h>

#include "elf_file.h"

namespace groundtruth {

// Null when libelf has none. The section's extent was bounds-checked at open.
Elf_Data* section_data(const ElfFile& file, const ElfSection& section);

}  // namespace groundtruth
