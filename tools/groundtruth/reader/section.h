// A section of an ELF file as its header gives it, with its flags and kind
// spelled out, so that the layers above read it without an ELF header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace groundtruth {

// What a section holds in the file: bytes of its own (SHT_PROGBITS), none
// (SHT_NOBITS), or anything else (SHT_NULL marks an inactive header).
enum class SectionKind : uint8_t { progbits, nobits, other };

struct ElfSection {
  std::string name;
  uint64_t address = 0;
  uint64_t size = 0;
  bool alloc = false;
  bool write = false;
  bool exec = false;
  SectionKind kind = SectionKind::progbits;
  uint64_t offset = 0;  // in the file
  // The header's own fields, for the reader's reading of the tables in it.
  std::size_t index = 0;
  uint32_t type = 0;   // SHT_*
  uint64_t flags = 0;  // SHF_*
  uint32_t link = 0;
  uint32_t info = 0;
  uint64_t entry_size = 0;

  // Whether it holds code to decode: flagged executable, with bytes in the
  // file (the loader maps them whatever the header calls them).
  bool holds_code() const { return exec && kind != SectionKind::nobits; }
  // Whether it is a code section as a link makes one: executable bytes of
  // its own (SHT_PROGBITS), which the checks and the file scope ask for.
  bool is_progbits_code() const { return exec && kind == SectionKind::progbits; }
};

// The same of a section that may be none: false for null.
inline bool holds_code(const ElfSection* s) { return s != nullptr && s->holds_code(); }

}  // namespace groundtruth
