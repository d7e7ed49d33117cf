// A deliverable's bytes for making malformed copies of it, one targeted
// change at a time. libelf (and libdw for .eh_frame) read the unchanged
// copy to find where each field lies; the changes go to a second copy.
#pragma once

#include <gelf.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sample_test {

// Where one field of an ELF structure lies, in either class.
struct ElfField {
  size_t offset32, size32, offset64, size64;
};

#define SAMPLE_ELF_FIELD(type, member)                                                     \
  ::sample_test::ElfField {                                                                \
    offsetof(Elf32_##type, member), sizeof(Elf32_##type::member), offsetof(Elf64_##type, member), \
        sizeof(Elf64_##type::member)                                                       \
  }

class ElfImage {
 public:
  explicit ElfImage(const std::string& path);
  ~ElfImage();
  ElfImage(const ElfImage&) = delete;
  ElfImage& operator=(const ElfImage&) = delete;

  bool is_64() const { return original_[EI_CLASS] == ELFCLASS64; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // Writes `value` into the field of the structure that starts at `base`.
  void set(uint64_t base, const ElfField& field, uint64_t value);
  void set_header(const ElfField& field, uint64_t value) { set(0, field, value); }
  void set_byte(uint64_t offset, uint8_t value);
  void set_word(uint64_t offset, uint64_t value, unsigned size);  // little-endian
  void truncate(uint64_t size);

  // The section's header as the unchanged file has it, and where it lies.
  GElf_Shdr section(const std::string& name) const;
  uint64_t section_header_at(const std::string& name) const;
  void set_section(const std::string& name, const ElfField& field, uint64_t value) {
    set(section_header_at(name), field, value);
  }
  // The entry of `symbol` in the symbol table `table`, and where it lies.
  GElf_Sym symbol(const std::string& table, const std::string& symbol) const;
  uint64_t symbol_at(const std::string& table, const std::string& symbol) const;
  // The program headers as the unchanged file has them, and where one lies.
  std::vector<GElf_Phdr> segments() const;
  uint64_t segment_header_at(size_t index) const;
  void set_segment(size_t index, const ElfField& field, uint64_t value) { set(segment_header_at(index), field, value); }
  // The file offset that holds the loaded byte at `address`.
  uint64_t file_offset_of(uint64_t address) const;

  // The call-frame entries of .eh_frame in file order, as libdw walks them.
  struct FrameEntry {
    uint64_t at;         // file offset of its length field
    bool cie;
    uint64_t start_at;   // an FDE's initial-location field
  };
  std::vector<FrameEntry> frame_entries() const;

  // Writes the changed copy to `path` and returns the path.
  std::string write(const std::string& path) const;

 private:
  Elf_Scn* find(const std::string& name, GElf_Shdr& header) const;
  uint64_t find_symbol(const std::string& table, const std::string& symbol, GElf_Sym& entry) const;

  std::string path_;
  std::vector<uint8_t> original_;
  std::vector<uint8_t> bytes_;
  Elf* elf_ = nullptr;
};

// File bytes that no segment loads and no section holds: the padding after
// the first load segment, up to the next segment's page.
uint64_t unloaded_room(const ElfImage& image, uint64_t bytes);

}  // namespace sample_test
