// The two processors the reader decodes, and an address range.
#pragma once

#include <cstdint>

namespace groundtruth {

enum class Arch { i386, x86_64 };

// "i386" or "x86-64".
const char* to_string(Arch arch);
// The number an ELF header gives the processor (e_machine), as text shows it.
unsigned elf_machine_number(Arch arch);

// A displacement or immediate taken as an address: a 32-bit file's
// addresses are its low 32 bits.
inline uint64_t address_of(int64_t value, bool is_64) {
  uint64_t a = static_cast<uint64_t>(value);
  return is_64 ? a : a & 0xffffffffu;
}

struct AddressRange {
  uint64_t start = 0;
  uint64_t end = 0;  // one past the last byte
  friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

}  // namespace groundtruth
