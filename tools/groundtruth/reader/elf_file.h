// One ELF file opened with libelf: header, program headers, sections,
// symbols and relocation sections, and where the load segments put an
// address. The file is read into memory once. Every byte the tool reads
// itself comes through bytes(), which checks its bounds and throws FaultError
// naming the file and the problem. The one exception is libelf's and libdw's
// own structured readers (symbols, relocation sections, notes, version
// needs, call frames): they get a section through section_data() or
// libelf_handle(), and read only sections whose whole extent bytes() checked
// when the file was opened. What the loader reads it reads at addresses,
// through loaded_at() and bytes() (loaded_image.h), never through a section.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "section.h"
#include "symbol.h"

// libelf's descriptor, known here only by name: libelf's headers stay in
// the reader's own sources.
struct Elf;

namespace groundtruth {

// What the reader keeps of the ELF header; the rest it checks at open.
struct ElfHeader {
  unsigned char e_ident[16] = {};  // EI_NIDENT bytes
  uint16_t e_type = 0;
  uint16_t e_machine = 0;
  uint64_t e_entry = 0;
};

struct ElfSegment {
  uint32_t type = 0;
  uint32_t flags = 0;
  uint64_t offset = 0;
  uint64_t vaddr = 0;
  uint64_t file_size = 0;
  uint64_t memory_size = 0;
};

struct ElfRelocation {
  uint64_t offset = 0;  // address the relocation patches
  unsigned type = 0;
  std::string symbol;
  std::optional<int64_t> addend;  // of a RELA entry
  bool symbol_defined = false;
  uint64_t symbol_value = 0;
  uint64_t symbol_size = 0;
};

class ElfFile {
 public:
  explicit ElfFile(const std::string& path);
  ~ElfFile();
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;

  const std::string& path() const { return path_; }
  const ElfHeader& header() const { return header_; }
  bool is_64() const { return is_64_; }
  uint64_t file_size() const { return image_.size(); }

  const std::vector<ElfSection>& sections() const { return sections_; }
  const std::vector<ElfSegment>& segments() const { return segments_; }
  const ElfSection* section(const std::string& name) const;
  // The section a symbol's index names; null for none, SHN_ABS and the like.
  const ElfSection* section_of(const ElfSymbol& symbol) const;
  // The allocated section whose addresses hold `address`, if any.
  const ElfSection* section_at(uint64_t address) const;

  // Symbols of every SHT_SYMTAB section (none when stripped), whatever its
  // name, and of every SHT_DYNSYM section.
  const std::vector<ElfSymbol>& symbols() const { return symbols_; }
  const std::vector<ElfSymbol>& dynamic_symbols() const { return dynamic_symbols_; }

  std::vector<ElfRelocation> relocations(const std::string& section_name) const;

  // Where the load segments put a virtual address: the file offset the
  // kernel maps it from, and how many of the segment's file bytes follow it.
  // A later segment maps over an earlier one, as the kernel maps them.
  // nullopt when no load segment maps the address from the file.
  struct LoadedAt {
    uint64_t offset = 0;
    uint64_t room = 0;
  };
  std::optional<LoadedAt> loaded_at(uint64_t address) const;

  // The single bounds-checked accessor: `size` bytes at file offset `offset`.
  std::span<const uint8_t> bytes(uint64_t offset, uint64_t size, const std::string& what) const;
  // The bytes of a section, or of the loaded image at a virtual address.
  std::span<const uint8_t> section_bytes(const ElfSection& section) const;
  std::span<const uint8_t> bytes_at_address(uint64_t address, uint64_t size,
                                            const std::string& what) const;
  uint64_t read_word(uint64_t address, unsigned size, const std::string& what) const;

  // The libelf descriptor, for libdw's call-frame reader and for
  // section_data (libelf_data.h).
  Elf* libelf_handle() const { return elf_; }
  // A string of a string table (checked to end in NUL at open): nullopt,
  // or for string_at a FaultError, when the offset lies outside the table.
  std::optional<std::string> find_string(size_t section_index, size_t offset) const;
  std::string string_at(size_t section_index, size_t offset) const;

  [[noreturn]] void fail(const std::string& problem) const;

  // Larger files and symbol tables are refused, not read: a deliverable is
  // about 1 MiB with a few thousand symbols, and each symbol read costs far
  // more memory than its 16 or 24 bytes in the file.
  static constexpr uint64_t kMaxFileSize = uint64_t{64} << 20;
  static constexpr uint64_t kMaxSymbols = uint64_t{1} << 20;

 private:
  void read_sections();
  void read_segments();
  void check_entry_size(const ElfSection& section) const;
  void read_symbols(const ElfSection& table, std::vector<ElfSymbol>& out, bool dynamic);

  std::string path_;
  std::vector<uint8_t> image_;
  // Ends libelf's descriptor also when the constructor throws half-way,
  // which skips ~ElfFile.
  struct ElfHandle {
    Elf* elf = nullptr;
    ~ElfHandle();
    operator Elf*() const { return elf; }
  };
  ElfHandle elf_;
  ElfHeader header_;
  bool is_64_ = false;
  std::vector<ElfSection> sections_;
  std::vector<ElfSegment> segments_;
  std::vector<ElfSymbol> symbols_;
  std::vector<ElfSymbol> dynamic_symbols_;
};

}  // namespace groundtruth
