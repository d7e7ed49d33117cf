// A dynamic file calls its imports through PLT entries, each an indirect
// jump through the GOT slot that a relocation of the loader's names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "decoder.h"
#include "elf_file.h"

namespace groundtruth {

// Code address -> imported name: each entry's first byte and its jump.
std::map<uint64_t, std::string> plt_entries(const ElfFile& file, const Decoder& decoder);

}  // namespace groundtruth
