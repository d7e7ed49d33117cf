// The two processors the reader decodes, and an address range.
#pragma once

#include <cstdint>

namespace groundtruth {

enum class Arch { i386, x86_64 };

// "i386" or "x86-64".
const char* to_string(Arch arch);

struct AddressRange {
  uint64_t start = 0;
  uint64_t end = 0;  // one past the last byte
  friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

}  // namespace groundtruth
