/*
 * Turns section names, symbol names, addresses and indexes into file offsets, and overwrites bytes
 * at such offsets. Lookups go through the libelf handle on original_ while changes land in bytes_,
 * so a lookup gives the same answer however many fields have been changed before it. A lookup that
 * finds nothing throws with the file's path in the message. write() then puts bytes_ on disk as it
 * stands.
 */
#include "elf_image.h"

#include <elfutils/libdw.h>

#include <fstream>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace sample_test {

namespace {

// Being noreturn lets find, find_symbol and file_offset_of end in this call without returning a
// value.
[[noreturn]] void fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what);
}

}  // namespace

ElfImage::ElfImage(const std::string& path) : path_(path) {
  // One read of the whole file: copying it through stream iterators byte by
  // byte took most of the time of tests that make many images.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // Opening with ate puts the position at the end, so tellg gives the size; a failed open counts
  // as 0 and ends in the throw below.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size > 0) {
    original_.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(original_.data()), size);
    // Drops the zero bytes a short read would leave at the end.
    original_.resize(static_cast<size_t>(in.gcount()));
  }
  if (original_.empty()) fail(path, "cannot be read");
  bytes_ = original_;
  // libelf wants the version agreed before other calls. The handle then points into original_'s
  // buffer, so that vector must not be resized from here on.
  elf_version(EV_CURRENT);
  elf_ = elf_memory(reinterpret_cast<char*>(original_.data()), original_.size());
  if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) fail(path, "is no ELF file");
}

// The body runs before the members are destroyed, so the handle goes while original_ still exists.
ElfImage::~ElfImage() { elf_end(elf_); }

void ElfImage::set(uint64_t base, const ElfField& field, uint64_t value) {
  set_word(base + (is_64() ? field.offset64 : field.offset32), value, is_64() ? field.size64 : field.size32);
}

void ElfImage::set_byte(uint64_t offset, uint8_t value) { set_word(offset, value, 1); }

void ElfImage::set_word(uint64_t offset, uint64_t value, unsigned size) {
  // Nothing here grows the copy: after truncate(100), 4 bytes at 96 fit and 4 bytes at 97 throw.
  if (offset + size > bytes_.size()) fail(path_, "no room for a change at offset " + std::to_string(offset));
  // Lowest byte first, with bits above `size` bytes dropped, so a backward jump's wrapped
  // difference works: 0x1000 - 0x1005 in 4 bytes is stored as fb ff ff ff. `size` must be at most
  // 8, the width of value.
  for (unsigned i = 0; i < size; ++i) bytes_[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void ElfImage::truncate(uint64_t size) {
  if (size < bytes_.size()) bytes_.resize(size);
}

// `header` is scratch during the search and holds the returned section's header only on success.
Elf_Scn* ElfImage::find(const std::string& name, GElf_Shdr& header) const {
  size_t names = 0;
  if (elf_getshdrstrndx(elf_, &names) != 0) fail(path_, "has no section names");
  for (Elf_Scn* scn = elf_nextscn(elf_, nullptr); scn != nullptr; scn = elf_nextscn(elf_, scn)) {
    const char* n = gelf_getshdr(scn, &header) == nullptr ? nullptr : elf_strptr(elf_, names, header.sh_name);
    if (n != nullptr && name == n) return scn;
  }
  fail(path_, "has no section " + name);
}

GElf_Shdr ElfImage::section(const std::string& name) const {
  GElf_Shdr h;
  find(name, h);
  return h;
}

uint64_t ElfImage::section_header_at(const std::string& name) const {
  GElf_Shdr h;
  size_t index = elf_ndxscn(find(name, h));
  GElf_Ehdr e;
  gelf_getehdr(elf_, &e);
  return e.e_shoff + index * uint64_t{e.e_shentsize};
}

uint64_t ElfImage::find_symbol(const std::string& table, const std::string& symbol, GElf_Sym& entry) const {
  GElf_Shdr h;
  Elf_Data* data = elf_getdata(find(table, h), nullptr);
  // Missing data or a zero entry size skips the loop, which also avoids a division by zero, and
  // ends in the throw.
  for (size_t i = 0; data != nullptr && h.sh_entsize != 0 && i < h.sh_size / h.sh_entsize; ++i) {
    if (gelf_getsym(data, static_cast<int>(i), &entry) == nullptr) break;
    const char* s = elf_strptr(elf_, h.sh_link, entry.st_name);
    if (s != nullptr && symbol == s) return h.sh_offset + i * h.sh_entsize;
  }
  fail(path_, "has no symbol " + symbol + " in " + table);
}

GElf_Sym ElfImage::symbol(const std::string& table, const std::string& symbol) const {
  GElf_Sym entry;
  find_symbol(table, symbol, entry);
  return entry;
}

uint64_t ElfImage::symbol_at(const std::string& table, const std::string& symbol) const {
  GElf_Sym entry;
  return find_symbol(table, symbol, entry);
}

uint64_t ElfImage::file_offset_of(uint64_t address) const {
  for (Elf_Scn* scn = elf_nextscn(elf_, nullptr); scn != nullptr; scn = elf_nextscn(elf_, scn)) {
    GElf_Shdr h;
    // Unloaded sections usually have address 0 and would match low addresses; NOBITS ones have no
    // bytes in the file.
    if (gelf_getshdr(scn, &h) == nullptr || !(h.sh_flags & SHF_ALLOC) || h.sh_type == SHT_NOBITS) continue;
    // With sh_addr 0x1000 and sh_offset 0x200, address 0x1014 gives 0x214.
    if (address >= h.sh_addr && address - h.sh_addr < h.sh_size) return h.sh_offset + (address - h.sh_addr);
  }
  fail(path_, "has no contents at address " + std::to_string(address));
}

std::vector<GElf_Phdr> ElfImage::segments() const {
  size_t count = 0;
  if (elf_getphdrnum(elf_, &count) != 0) fail(path_, "has no readable program header table");
  std::vector<GElf_Phdr> out(count);
  for (size_t i = 0; i < count; ++i) {
    if (gelf_getphdr(elf_, static_cast<int>(i), &out[i]) == nullptr) fail(path_, "has an unreadable program header");
  }
  return out;
}

uint64_t ElfImage::segment_header_at(size_t index) const {
  GElf_Ehdr h;
  if (gelf_getehdr(elf_, &h) == nullptr) fail(path_, "has no readable ELF header");
  return h.e_phoff + index * h.e_phentsize;
}

std::vector<ElfImage::FrameEntry> ElfImage::frame_entries() const {
  GElf_Shdr eh;
  Elf_Data* data = elf_getdata(find(".eh_frame", eh), nullptr);
  if (data == nullptr) fail(path_, "has no readable .eh_frame");
  const auto* ident = reinterpret_cast<const unsigned char*>(elf_getident(elf_, nullptr));
  const auto* base = static_cast<const uint8_t*>(data->d_buf);
  std::vector<FrameEntry> out;
  Dwarf_Off offset = 0;
  while (true) {
    Dwarf_Off next = 0;
    Dwarf_CFI_Entry entry;
    // Nonzero means the end or an error, so a damaged section yields the entries before the
    // damage.
    if (dwarf_next_cfi(ident, data, true, offset, &next, &entry) != 0) break;
    bool cie = dwarf_cfi_cie_p(&entry);
    // libdw's pointer lies in the section's buffer, so subtracting `base` gives an offset within
    // the section. A CIE has no initial location and gets 0.
    uint64_t start_at = cie ? 0 : eh.sh_offset + static_cast<uint64_t>(entry.fde.start - base);
    out.push_back({eh.sh_offset + offset, cie, start_at});
    offset = next;
  }
  return out;
}

std::string ElfImage::write(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
  if (!out) fail(path, "cannot be written");
  return path;
}

// Needs at least one PT_LOAD header. The first in table order sets the start, and the lowest
// offset among the others sets the limit.
uint64_t unloaded_room(const ElfImage& image, uint64_t bytes) {
  std::optional<uint64_t> end;
  uint64_t next = UINT64_MAX;
  for (const auto& p : image.segments()) {
    if (p.p_type != PT_LOAD) continue;
    if (!end) end = p.p_offset + p.p_filesz;
    else next = std::min<uint64_t>(next, p.p_offset);
  }
  // Rounds up to 16 bytes: 0x1234 becomes 0x1240.
  uint64_t at = (*end + 15) & ~uint64_t{15};
  if (at + bytes > next) throw std::runtime_error("no unloaded room");
  return at;
}

}  // namespace sample_test
