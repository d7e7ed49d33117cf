// The entry code's hand-over of `main`: the address the file's entry point
// passes to the C library's start routine.
#pragma once

#include <cstdint>
#include <optional>

#include "decoder.h"
#include "elf_file.h"

namespace groundtruth {

// The entry code's call that never returns (the one a hlt follows), and
// what it hands the start routine as main.
struct EntryHandOver {
  std::optional<uint64_t> call_at;
  std::optional<uint64_t> call_target;  // a direct call's target
  std::optional<uint64_t> call_slot;    // a call through memory: the slot it reads, when known
  // The last value put in the start routine's first argument before the
  // call (x86-64: %rdi; i386: the last word pushed), through a stub that
  // only jumps on; none when it is not followed here.
  std::optional<uint64_t> main;
};

EntryHandOver read_entry_hand_over(const ElfFile& file, const Decoder& decoder, Arch arch);

inline std::optional<uint64_t> main_from_entry_code(const ElfFile& file, const Decoder& decoder, Arch arch) {
  return read_entry_hand_over(file, decoder, arch).main;
}

}  // namespace groundtruth
