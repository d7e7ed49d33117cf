// x86 decoding with capstone, details on, into the reader's own Instruction.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "instruction.h"
#include "machine.h"

namespace groundtruth {

// The most code bytes decoded in one piece (a function, a gap, a .plt). The
// program's functions are a few hundred bytes each, and decoded instructions
// take about a hundred times the memory of their bytes, so a hostile symbol
// size must not make the tool decode a whole file.
constexpr uint64_t kMaxDecodedBytes = uint64_t{64} << 10;

class Decoder {
 public:
  explicit Decoder(Arch arch);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // Decodes from the first byte on and stops at the end or at the first byte
  // that is no instruction; the caller sees how far it got.
  std::vector<Instruction> decode(std::span<const uint8_t> bytes, uint64_t address) const;

 private:
  Arch arch_;
  size_t handle_ = 0;
};

// How far no-operation fill runs in `code` from its first instruction.
uint64_t fill_end(const std::vector<Instruction>& code, uint64_t start);

}  // namespace groundtruth
