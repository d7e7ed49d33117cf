// What any x86 ELF file shows of itself, read once: its identity (class,
// processor, type), sections and segments, how it is linked, its dynamic
// imports, its file symbols, the tools it records and its hash. Nothing here
// knows which program the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine.h"
#include "toolchain.h"

namespace groundtruth {

class ElfFile;

enum class Linking { static_linked, dynamic_linked };
const char* to_string(Linking linking);  // "static", "dynamic"

enum class SegmentType : uint8_t { load, dynamic, interp, note, phdr, tls, eh_frame, stack, relro, property, other };

// What a section holds in the file: bytes of its own (SHT_PROGBITS), none
// (SHT_NOBITS), or anything else (SHT_NULL marks an inactive header).
enum class SectionKind : uint8_t { progbits, nobits, other };

// A section, with its flags spelled out.
struct SectionInfo {
  std::string name;
  uint64_t address = 0;
  uint64_t size = 0;
  bool alloc = false;
  bool write = false;
  bool exec = false;
  SectionKind kind = SectionKind::progbits;
  uint64_t offset = 0;  // in the file
};

struct SegmentInfo {
  SegmentType type = SegmentType::other;
  uint64_t vaddr = 0;
  bool exec = false;
  bool write = false;
  uint64_t offset = 0;       // in the file
  uint64_t file_size = 0;    // bytes mapped from the file
  uint64_t memory_size = 0;  // bytes in memory, the rest zeros
};

struct FileStructure {
  std::string path;
  std::string sha256;  // of the file's bytes, lower-case hex
  unsigned elf_class = 0;  // 32 or 64
  unsigned machine = 0;    // EM_*
  unsigned elf_type = 0;   // ET_*
  bool little_endian = true;
  Arch arch = Arch::x86_64;  // from the machine: EM_386 is i386, EM_X86_64 x86-64
  Linking linking = Linking::dynamic_linked;
  std::vector<SectionInfo> sections;
  std::vector<SegmentInfo> segments;
  std::optional<std::string> interpreter;
  std::vector<std::string> needed;           // DT_NEEDED, in order
  std::vector<std::string> imports;          // undefined dynamic symbols, sorted
  std::vector<std::string> weak_imports;     // undefined weak dynamic symbols, sorted
  std::vector<std::string> dynamic_exports;  // defined dynamic symbols, sorted
  std::vector<NeededVersion> needed_versions;  // symbol versions needed, in the file's order
  bool has_symbol_table = false;             // .symtab
  std::vector<std::string> file_symbols;     // the FILE symbols, in order
  Toolchain toolchain;

  // A displacement or immediate of the file's code taken as an address.
  uint64_t address(int64_t value) const { return address_of(value, elf_class == 64); }
};

// Throws FileError for a file whose code is not x86 and so cannot be decoded.
FileStructure read_structure(const ElfFile& file);

}  // namespace groundtruth
