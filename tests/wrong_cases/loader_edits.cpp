#include "loader_edits.h"

#include <stdexcept>

namespace sample_test {
namespace {

uint64_t dynamic_entry_at(const ElfImage& image, size_t index) {
  DynamicTable t = dynamic_table(image);
  return t.offset + index * t.entry_size;
}

}  // namespace

uint64_t word_at(const ElfImage& image, uint64_t offset, unsigned size) {
  if (offset + size > image.bytes().size()) throw std::runtime_error("no word at offset " + std::to_string(offset));
  uint64_t v = 0;
  for (unsigned i = 0; i < size; ++i) v |= uint64_t{image.bytes()[offset + i]} << (8 * i);
  return v;
}

unsigned pointer_size(const ElfImage& image) { return image.is_64() ? 8 : 4; }

void set_string(ElfImage& image, uint64_t offset, const std::string& text) {
  for (size_t i = 0; i <= text.size(); ++i) image.set_byte(offset + i, i < text.size() ? text[i] : 0);
}

void set_pointer_at_address(ElfImage& image, uint64_t address, uint64_t value) {
  image.set_word(image.file_offset_of(address), value, pointer_size(image));
}

uint64_t program_address(const Deliverable& d, const std::string& name) {
  return ElfImage(d.twin ? *d.twin : d.path).symbol(".symtab", name).st_value;
}

DynamicTable dynamic_table(const ElfImage& image) {
  for (const auto& p : image.segments()) {
    if (p.p_type != PT_DYNAMIC) continue;
    unsigned entry = 2 * pointer_size(image);
    return {p.p_offset, p.p_vaddr, entry, static_cast<size_t>(p.p_filesz / entry)};
  }
  throw std::runtime_error("no PT_DYNAMIC");
}

size_t dynamic_index(const ElfImage& image, int64_t tag) {
  DynamicTable t = dynamic_table(image);
  for (size_t i = 0; i < t.entries; ++i) {
    if (word_at(image, dynamic_entry_at(image, i), pointer_size(image)) == static_cast<uint64_t>(tag)) return i;
  }
  throw std::runtime_error("no dynamic entry of tag " + std::to_string(tag));
}

uint64_t dynamic_value(const ElfImage& image, int64_t tag) {
  return word_at(image, dynamic_entry_at(image, dynamic_index(image, tag)) + pointer_size(image), pointer_size(image));
}

void set_dynamic(ElfImage& image, size_t index, int64_t tag, uint64_t value) {
  uint64_t at = dynamic_entry_at(image, index);
  image.set_word(at, static_cast<uint64_t>(tag), pointer_size(image));
  image.set_word(at + pointer_size(image), value, pointer_size(image));
}

Room dynamic_room(const ElfImage& image, size_t skip, uint64_t bytes) {
  DynamicTable t = dynamic_table(image);
  size_t first = dynamic_index(image, DT_NULL) + 1 + skip;
  if ((t.entries - first) * t.entry_size < bytes) throw std::runtime_error("no room after DT_NULL");
  return {t.offset + first * t.entry_size, t.address + first * t.entry_size};
}

uint64_t relocation_of(const ElfImage& image, const std::string& table, const std::string& symbol) {
  GElf_Shdr rel = image.section(table);
  GElf_Shdr dynsym = image.section(".dynsym");
  uint64_t index = (image.symbol_at(".dynsym", symbol) - dynsym.sh_offset) / dynsym.sh_entsize;
  for (uint64_t at = rel.sh_offset; at < rel.sh_offset + rel.sh_size; at += rel.sh_entsize) {
    uint64_t info = word_at(image, at + pointer_size(image), pointer_size(image));
    if ((image.is_64() ? ELF64_R_SYM(info) : ELF32_R_SYM(info)) == index) return at;
  }
  throw std::runtime_error("no relocation of " + symbol + " in " + table);
}

uint64_t relocated_address(const ElfImage& image, const std::string& table, const std::string& symbol) {
  return word_at(image, relocation_of(image, table, symbol), pointer_size(image));
}

void relocate_at(ElfImage& image, uint64_t address) {
  const char* table = image.is_64() ? ".rela.dyn" : ".rel.dyn";
  image.set(relocation_of(image, table, "__gmon_start__"), kRelocationOffset, address);
}

GElf_Shdr point_header_at_copy(ElfImage& image, const std::string& section) {
  GElf_Shdr s = image.section(section);
  uint64_t copy = unloaded_room(image, s.sh_size);
  for (uint64_t i = 0; i < s.sh_size; ++i) image.set_byte(copy + i, image.bytes()[s.sh_offset + i]);
  image.set_section(section, kSectionOffset, copy);
  return s;
}

std::function<void(ElfImage&)> resize_section(const std::string& section, int64_t by) {
  return [=](ElfImage& image) {
    image.set_section(section, kSectionSize, image.section(section).sh_size + static_cast<uint64_t>(by));
  };
}

void rename_section(ElfImage& image, const std::string& section, const std::string& name) {
  GElf_Shdr names = image.section(".shstrtab");
  GElf_Shdr s = image.section(section);
  if (name.size() > section.size()) throw std::runtime_error("a longer name than " + section);
  set_string(image, names.sh_offset + s.sh_name, name);
}

void make_plt_position_independent(ElfImage& image) {
  const uint64_t got = dynamic_value(image, DT_PLTGOT);
  GElf_Shdr plt = image.section(".plt");
  int changed = 0;
  for (uint64_t at = plt.sh_offset; at + 6 <= plt.sh_offset + plt.sh_size; ++at) {
    if (image.bytes()[at] != 0xff || image.bytes()[at + 1] != 0x25) continue;
    const uint64_t slot = word_at(image, at + 2, 4);
    image.set_byte(at + 1, 0xa3);
    image.set_word(at + 2, slot - got, 4);
    ++changed;
  }
  if (changed == 0) throw std::runtime_error("no jmp *slot in .plt");
}

}  // namespace sample_test
