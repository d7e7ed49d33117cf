// The image the kernel loads, read as the loader reads it: an address is
// found through the load segments, never through a section header, and
// every read is bounded. What cannot be read is recorded as a fault of the
// part being read, not thrown.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "loader_view.h"

namespace groundtruth {

class ElfFile;

class LoadedImage {
 public:
  LoadedImage(const ElfFile& file, std::vector<Fault>& faults) : file_(file), faults_(&faults) {}

  const ElfFile& file() const { return file_; }
  bool is_64() const;
  // Its relocations are the x86-64 processor's (x32 files are 32-bit ELF).
  bool x86_64() const;
  unsigned pointer_size() const { return is_64() ? 8 : 4; }
  // An address as the loader's pointer arithmetic leaves it: 32-bit files wrap.
  uint64_t wrap(uint64_t address) const { return is_64() ? address : address & 0xffffffffu; }

  // The `size` bytes at `address`; nullopt, with a fault naming `what`, when
  // the load segments' file bytes do not hold them all.
  std::optional<std::span<const uint8_t>> bytes(uint64_t address, uint64_t size, FaultPart part,
                                                const std::string& what) const;
  std::optional<uint64_t> word(uint64_t address, unsigned size, FaultPart part, const std::string& what) const;
  // The string at `address`, up to its NUL, which must come within
  // kMaxStringBytes and the bytes its load segment maps.
  std::optional<std::string> string(uint64_t address, FaultPart part, const std::string& what) const;

  // Records a fault of `part` in the file.
  void fault(FaultPart part, std::string text) const;

  // A name or path the loader reads is no longer than this (PATH_MAX).
  static constexpr uint64_t kMaxStringBytes = 4096;

 private:
  const ElfFile& file_;
  std::vector<Fault>* faults_;
};

// A little- or big-endian word of `size` bytes at the start of `bytes`.
uint64_t word_in(std::span<const uint8_t> bytes, unsigned size, bool little_endian);

}  // namespace groundtruth
