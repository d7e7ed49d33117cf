// The pieces of the file edits that change what the kernel and the dynamic
// loader read (PT_DYNAMIC and the tables it names, relocations, section
// headers held against them), which more than one property's table, or
// another test, makes. The changes one table alone makes stay in its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "deliverables.h"
#include "elf_image.h"

namespace sample_test {

// The header fields the edits change, in either class.
inline const ElfField kSectionName = SAMPLE_ELF_FIELD(Shdr, sh_name);
inline const ElfField kSectionType = SAMPLE_ELF_FIELD(Shdr, sh_type);
inline const ElfField kSectionOffset = SAMPLE_ELF_FIELD(Shdr, sh_offset);
inline const ElfField kSectionSize = SAMPLE_ELF_FIELD(Shdr, sh_size);
inline const ElfField kSectionLink = SAMPLE_ELF_FIELD(Shdr, sh_link);
inline const ElfField kSectionEntrySize = SAMPLE_ELF_FIELD(Shdr, sh_entsize);
inline const ElfField kSegmentType = SAMPLE_ELF_FIELD(Phdr, p_type);
inline const ElfField kSegmentFlags = SAMPLE_ELF_FIELD(Phdr, p_flags);
inline const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
inline const ElfField kSegmentAddress = SAMPLE_ELF_FIELD(Phdr, p_vaddr);
inline const ElfField kSegmentPhysicalAddress = SAMPLE_ELF_FIELD(Phdr, p_paddr);
inline const ElfField kSegmentFileSize = SAMPLE_ELF_FIELD(Phdr, p_filesz);
inline const ElfField kSegmentMemorySize = SAMPLE_ELF_FIELD(Phdr, p_memsz);
inline const ElfField kSegmentAlign = SAMPLE_ELF_FIELD(Phdr, p_align);
inline const ElfField kRelocationOffset = SAMPLE_ELF_FIELD(Rel, r_offset);

// The little-endian word of `size` bytes at `offset` of the changed copy.
uint64_t word_at(const ElfImage& image, uint64_t offset, unsigned size);
unsigned pointer_size(const ElfImage& image);
// `text` and its NUL written at `offset`.
void set_string(ElfImage& image, uint64_t offset, const std::string& text);
// `value`, a pointer, written where `address` is loaded from.
void set_pointer_at_address(ElfImage& image, uint64_t address, uint64_t value);

// The address of a symbol of the program: from the file's own symbol table,
// or for a stripped deliverable from its twin's.
uint64_t program_address(const Deliverable& d, const std::string& name);

// The dynamic table as PT_DYNAMIC places it.
struct DynamicTable {
  uint64_t offset = 0;
  uint64_t address = 0;
  unsigned entry_size = 0;
  size_t entries = 0;  // that the segment's file bytes hold
};
DynamicTable dynamic_table(const ElfImage& image);
// The index of the first entry with `tag`, and its value.
size_t dynamic_index(const ElfImage& image, int64_t tag);
uint64_t dynamic_value(const ElfImage& image, int64_t tag);
void set_dynamic(ElfImage& image, size_t index, int64_t tag, uint64_t value);

// Room inside PT_DYNAMIC's bytes `skip` entries after its DT_NULL, which the
// loader never reads: its file offset and address.
struct Room {
  uint64_t offset;
  uint64_t address;
};
Room dynamic_room(const ElfImage& image, size_t skip, uint64_t bytes);

// The relocation entry of the section `table` whose symbol is `symbol`'s
// index in .dynsym: its file offset, and the address it writes.
uint64_t relocation_of(const ElfImage& image, const std::string& table, const std::string& symbol);
uint64_t relocated_address(const ElfImage& image, const std::string& table, const std::string& symbol);
// The weak __gmon_start__ relocation made to write at `address`.
void relocate_at(ElfImage& image, uint64_t address);

// The section's header pointed at a copy of its bytes in file bytes no
// segment loads: what is read through the header is the copy, what runs is
// the original. Its header as it was.
GElf_Shdr point_header_at_copy(ElfImage& image, const std::string& section);

// The section header's size changed by `by` bytes, all else as it was.
std::function<void(ElfImage&)> resize_section(const std::string& section, int64_t by);

// A section's name made `name`, written over its own name in .shstrtab (which
// must be as long or longer).
void rename_section(ElfImage& image, const std::string& section, const std::string& name);

// Every jump of the i386 .plt through an absolute slot, `jmp *slot`, made
// the position-independent form `jmp *disp(%ebx)` off DT_PLTGOT (6 bytes both).
void make_plt_position_independent(ElfImage& image);

}  // namespace sample_test
