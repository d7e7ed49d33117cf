// A dynamic file calls its imports through PLT entries, each an indirect
// jump through the GOT slot that a relocation of the loader's names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "decoder.h"
#include "elf_file.h"

namespace groundtruth {

// Code address -> imported name: each entry's first byte and its jump.
std::map<uint64_t, std::string> plt_entries(const ElfFile& file, const Decoder& decoder);

// The GOT slot a PLT entry's jump goes through: `jmp *slot`, `jmp
// *disp(%rip)`, or in i386 position-independent code `jmp *disp(%ebx)` off
// the GOT that DT_PLTGOT gives (`got`); none for any other instruction.
std::optional<uint64_t> plt_jump_slot(const Instruction& in, std::optional<uint64_t> got, bool is_64);

}  // namespace groundtruth
