// The call-frame entries (FDEs) of a file's .eh_frame, read with libdw.
#pragma once

#include <optional>
#include <vector>

#include "elf_file.h"
#include "machine.h"

namespace groundtruth {

class CallFrames {
 public:
  explicit CallFrames(const ElfFile& file);

  // Every FDE's address range, sorted by start; empty entries left out.
  const std::vector<AddressRange>& entries() const { return entries_; }
  // The entry whose range holds `address`, if any.
  std::optional<AddressRange> covering(uint64_t address) const;

 private:
  std::vector<AddressRange> entries_;
};

}  // namespace groundtruth
