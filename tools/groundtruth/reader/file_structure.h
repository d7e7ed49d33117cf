// What any x86 ELF file shows of itself, read once: its identity (class,
// processor, type), sections and segments, how it is linked, its dynamic
// imports, what the loader writes and runs (loader_view.h: all of these as
// the kernel and the dynamic loader read them, with where the section
// headers disagree), its symbol tables and debugging sections, its file
// symbols, the tools it records and its hash. Nothing here knows which
// program the file holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loader_view.h"
#include "machine.h"
#include "section.h"
#include "toolchain.h"

namespace groundtruth {

class ElfFile;

enum class Linking { static_linked, dynamic_linked };
const char* to_string(Linking linking);  // "static", "dynamic"

enum class SegmentType : uint8_t { load, dynamic, interp, note, phdr, tls, eh_frame, stack, relro, property, other };

struct SegmentInfo {
  SegmentType type = SegmentType::other;
  uint64_t vaddr = 0;
  bool exec = false;
  bool write = false;
  uint64_t offset = 0;       // in the file
  uint64_t file_size = 0;    // bytes mapped from the file
  uint64_t memory_size = 0;  // bytes in memory, the rest zeros
};

// What the header says the file is: an executable at fixed addresses
// (ET_EXEC), a position-independent one (ET_DYN), or anything else.
enum class FileType : uint8_t { executable, position_independent, other };

struct FileStructure {
  std::string path;
  std::string sha256;  // of the file's bytes, lower-case hex
  unsigned elf_class = 0;  // 32 or 64
  FileType type = FileType::other;
  unsigned type_number = 0;  // as the header gives it (e_type), for the text of another type
  bool little_endian = true;
  Arch arch = Arch::x86_64;  // the processor: a file for any other is not read
  Linking linking = Linking::dynamic_linked;
  std::vector<ElfSection> sections;
  std::vector<SegmentInfo> segments;
  // Read as the kernel and the loader read them (a static file's imports,
  // which no loader resolves, from its dynamic symbol table).
  std::optional<std::string> interpreter;      // PT_INTERP, up to its NUL
  std::vector<std::string> needed;             // DT_NEEDED, in order
  std::vector<std::string> imports;            // undefined symbols the relocations name, sorted
  std::vector<std::string> weak_imports;       // the weak ones among them, sorted
  std::vector<NeededVersion> needed_versions;  // symbol versions needed, along the loader's chains
  bool text_relocations = false;               // DT_TEXTREL or DF_TEXTREL
  std::vector<Relocation> relocations;         // what the loader (or static start-up code) writes
  std::vector<StartUpEntry> start_up;          // what runs before main and after it
  std::optional<EntryCall> entry_call;         // the entry code's call that hands main over
  std::vector<Fault> loader_faults;            // where the loader refuses, or the section headers disagree
  std::vector<std::string> dynamic_exports;    // defined dynamic symbols, sorted
  bool has_symbol_table = false;               // a SHT_SYMTAB section, whatever its name
  std::vector<std::string> symbol_tables;      // the SHT_SYMTAB sections' names
  // Sections a debugger reads symbols or debugging data from, by their
  // names: DWARF (.debug_*, .zdebug_*), stabs, an index, a separate debug
  // file's link, MiniDebugInfo, type data.
  std::vector<std::string> debug_sections;
  std::vector<std::string> file_symbols;       // the FILE symbols, in order
  Toolchain toolchain;

  // A displacement or immediate of the file's code taken as an address.
  uint64_t address(int64_t value) const { return address_of(value, elf_class == 64); }
};

// Throws FaultError for a file whose code is not x86 and so cannot be decoded.
FileStructure read_structure(const ElfFile& file);

// For a file without symbols of its own (a stripped file): what the symbol
// table of `symbols` (its twin) shows of it, added to `f`: the names of the
// entry call's target, and a static file's start-up ranges
// (__init_array_start and the like).
void name_by_symbols(const ElfFile& symbols, const ElfFile& file, FileStructure& f);

}  // namespace groundtruth
