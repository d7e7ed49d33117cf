// The decoded code of the file's address ranges, each range decoded once
// however many steps of the reading ask for it (naming the functions of a
// stripped file, checking its twin against it, taking the functions' code).
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "decoder.h"
#include "elf_file.h"
#include "instruction.h"

namespace groundtruth {

class CodeCache {
 public:
  CodeCache(const ElfFile& file, const Decoder& decoder) : file_(file), decoder_(decoder) {}

  // The instructions of [start, end), decoded from start on as far as they
  // decode. A reversed range, or one larger than a function's code may be,
  // is empty here; taking a function's code refuses it (read_facts.cpp).
  const std::vector<Instruction>& code(uint64_t start, uint64_t end);

 private:
  const ElfFile& file_;
  const Decoder& decoder_;
  std::map<std::pair<uint64_t, uint64_t>, std::vector<Instruction>> decoded_;
};

}  // namespace groundtruth
