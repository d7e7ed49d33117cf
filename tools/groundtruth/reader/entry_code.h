// The entry code's hand-over of `main`: the address the file's entry point
// passes to the C library's start routine.
#pragma once

#include <cstdint>
#include <optional>

#include "decoder.h"
#include "elf_file.h"

namespace groundtruth {

// The last value put in the start routine's first argument before the call
// that never returns (x86-64: %rdi; i386: the last word pushed); nullopt
// when the entry code is not followed here.
std::optional<uint64_t> main_from_entry_code(const ElfFile& file, const Decoder& decoder, Arch arch);

}  // namespace groundtruth
