/*
 * Reads a whole ELF file into memory, lets libelf parse that same buffer, and copies what it finds
 * into plain structs for segments, sections and symbols. The constructor does all of this in a
 * fixed order: header checks, then segments, then sections, then symbols, whose names come from
 * string tables the section pass has checked. Later lookups by name, index or address search those
 * structs, and raw contents come from the buffer through bytes(). A problem at any step ends in
 * fail(), which throws with the file's path.
 */
#include "elf_file.h"

#include <gelf.h>
#include <libelf.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>

#include "fault.h"
#include "libelf_data.h"
#include "text.h"

namespace groundtruth {

namespace {

// The -1 asks libelf for its most recent error, so call this before another libelf call can
// replace that error.
std::string elf_problem(const std::string& what) { return what + ": " + elf_errmsg(-1); }

SymbolType symbol_type(unsigned t) {
  switch (t) {
    case STT_NOTYPE: return SymbolType::none;
    case STT_OBJECT: return SymbolType::object;
    case STT_FUNC: return SymbolType::function;
    case STT_SECTION: return SymbolType::section;
    case STT_FILE: return SymbolType::file;
    case STT_COMMON: return SymbolType::common;
    case STT_TLS: return SymbolType::tls;
    case STT_GNU_IFUNC: return SymbolType::indirect_function;
  }
  // Reached by values with no case above, such as processor-specific types: they are kept as
  // "other" and do not fail the file.
  return SymbolType::other;
}

SymbolBinding symbol_binding(unsigned b) {
  switch (b) {
    case STB_LOCAL: return SymbolBinding::local;
    case STB_GLOBAL: return SymbolBinding::global;
    case STB_WEAK: return SymbolBinding::weak;
    case STB_GNU_UNIQUE: return SymbolBinding::unique;
  }
  return SymbolBinding::other;
}

}  // namespace

namespace {

// As readelf spells them, in the order of each enum; "OTHER" last.
constexpr const char* kSymbolTypes[] = {"NOTYPE", "OBJECT", "FUNC", "SECTION", "FILE",
                                        "COMMON", "TLS",    "IFUNC", "OTHER"};
constexpr const char* kSymbolBindings[] = {"LOCAL", "GLOBAL", "WEAK", "UNIQUE", "OTHER"};
// The names are looked up by enum value, so each array needs one for every value up to "other".
// Nine type names fit only while SymbolType::other is 8; an enumerator added before it without a
// name stops the build.
static_assert(std::size(kSymbolTypes) == static_cast<std::size_t>(SymbolType::other) + 1);
static_assert(std::size(kSymbolBindings) == static_cast<std::size_t>(SymbolBinding::other) + 1);

}  // namespace

const char* to_string(SymbolType type) { return name_in(kSymbolTypes, type); }
const char* to_string(SymbolBinding binding) { return name_in(kSymbolBindings, binding); }

ElfFile::ElfFile(const std::string& path) : path_(path) {
  // The system's own reason when the path leads nowhere: a missing file, a
  // symbolic link loop, a name too long and a non-folder on the way differ.
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) fail("cannot open the file: " + ec.message());
  // status() follows symbolic links, so a link to a regular file passes. Folders, devices and
  // pipes are refused before the open, which could block on a pipe.
  if (!std::filesystem::is_regular_file(status)) fail("not a regular file");
  // Read no more than the size the file states: files under /proc state 0
  // and could hand out bytes for ever.
  uint64_t size = std::filesystem::file_size(path, ec);
  if (ec) fail("cannot read the file: " + ec.message());
  // Checked before the buffer is sized, so the allocation below is at most 64 MiB; a file of
  // exactly that size still passes.
  if (size > kMaxFileSize) {
    fail("the file has " + std::to_string(size) + " bytes, more than the " + std::to_string(kMaxFileSize) +
         " this tool reads");
  }
  // Streams need not set errno. Clearing it first keeps a stale value from being reported as the
  // reason; if it is still 0 afterwards the message says "unknown reason".
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(std::string("cannot open the file: ") + (errno != 0 ? std::strerror(errno) : "unknown reason"));
  image_.resize(static_cast<size_t>(size));
  errno = 0;
  in.read(reinterpret_cast<char*>(image_.data()), static_cast<std::streamsize>(size));
  // Tests bad(), not fail(): a read that meets the end early also sets the fail bit, and that case
  // is handled by cutting the buffer to the bytes received.
  if (in.bad()) fail(std::string("cannot read the file: ") + (errno != 0 ? std::strerror(errno) : "unknown reason"));
  image_.resize(static_cast<size_t>(in.gcount()));
  if (image_.empty()) fail("empty file, not an ELF file");

  // libelf requires this call before it opens a descriptor.
  if (elf_version(EV_CURRENT) == EV_NONE) fail(elf_problem("libelf cannot be initialised"));
  // The descriptor works on image_'s own memory, so image_ must not be resized or reassigned from
  // here on.
  elf_.elf = elf_memory(reinterpret_cast<char*>(image_.data()), image_.size());
  if (elf_ == nullptr) fail(elf_problem("not readable as ELF"));
  if (elf_kind(elf_) != ELF_K_ELF) fail("not an ELF file");
  GElf_Ehdr header{};
  if (gelf_getehdr(elf_, &header) == nullptr) fail(elf_problem("bad ELF header"));
  std::copy(std::begin(header.e_ident), std::end(header.e_ident), std::begin(header_.e_ident));
  header_.e_type = header.e_type;
  header_.e_machine = header.e_machine;
  header_.e_entry = header.e_entry;
  is_64_ = header.e_ident[EI_CLASS] == ELFCLASS64;
  // libelf reads header tables with the class's entry size whatever the
  // header states; a file that states another is not what it seems.
  if (header.e_ehsize != gelf_fsize(elf_, ELF_T_EHDR, 1, EV_CURRENT)) {
    fail("an ELF header of " + std::to_string(header.e_ehsize) + " bytes, not the class's " +
         std::to_string(gelf_fsize(elf_, ELF_T_EHDR, 1, EV_CURRENT)) + ": the class byte does not fit the file");
  }
  // The entry size is compared only when there are entries, since a file without the table may
  // state 0 here. The section headers below follow the same rule.
  if (header.e_phnum > 0 && header.e_phentsize != gelf_fsize(elf_, ELF_T_PHDR, 1, EV_CURRENT)) {
    fail("program header entries of " + std::to_string(header.e_phentsize) + " bytes, not the class's " +
         std::to_string(gelf_fsize(elf_, ELF_T_PHDR, 1, EV_CURRENT)));
  }
  if (header.e_shnum > 0 && header.e_shentsize != gelf_fsize(elf_, ELF_T_SHDR, 1, EV_CURRENT)) {
    fail("section header entries of " + std::to_string(header.e_shentsize) + " bytes, not the class's " +
         std::to_string(gelf_fsize(elf_, ELF_T_SHDR, 1, EV_CURRENT)));
  }
  // libelf reads a cut-off header table as a shorter one; insist on all of it.
  bytes(header.e_phoff, uint64_t{header.e_phnum} * header.e_phentsize, "program header table");
  // Called for the check alone; the span is dropped. The product cannot overflow, as both factors
  // are 16-bit values widened to 64 bits: 30 entries of 64 bytes ask for 1920 bytes from e_shoff.
  bytes(header.e_shoff, uint64_t{header.e_shnum} * header.e_shentsize, "section header table");
  read_segments();
  read_sections();
  // Must follow read_sections(), which fills sections_ and checks the string tables that symbol
  // names are read from.
  for (const auto& s : sections_) {
    if (s.type == SHT_SYMTAB) read_symbols(s, symbols_, false);
    if (s.type == SHT_DYNSYM) read_symbols(s, dynamic_symbols_, true);
  }
}

ElfFile::~ElfFile() = default;

void ElfFile::fail(const std::string& problem) const { throw FaultError(path_, problem); }

std::span<const uint8_t> ElfFile::bytes(uint64_t offset, uint64_t size, const std::string& what) const {
  // Compares by subtraction because offset + size could wrap around. In a file of 1000 bytes,
  // offset 900 leaves room for 100: size 100 passes and 101 fails. Offset 1000 with size 0 passes
  // and gives an empty span.
  if (offset > image_.size() || size > image_.size() - offset) {
    fail(what + " (" + std::to_string(size) + " bytes at offset " + hex(offset) +
         ") lies past the end of the file (" + std::to_string(image_.size()) + " bytes)");
  }
  // The span points into image_, so it must not outlive this ElfFile.
  return {image_.data() + offset, static_cast<size_t>(size)};
}

void ElfFile::read_segments() {
  size_t count = 0;
  if (elf_getphdrnum(elf_, &count) != 0) fail(elf_problem("bad program header table"));
  for (size_t i = 0; i < count; ++i) {
    GElf_Phdr p;
    if (gelf_getphdr(elf_, static_cast<int>(i), &p) == nullptr) fail(elf_problem("bad program header"));
    ElfSegment s{p.p_type, p.p_flags, p.p_offset, p.p_vaddr, p.p_filesz, p.p_memsz};
    // Checks the file extent of every segment, whatever its type, so the offset and room that
    // loaded_at() derives later stay inside the file.
    bytes(s.offset, s.file_size, "segment " + std::to_string(i));
    segments_.push_back(s);
  }
}

void ElfFile::read_sections() {
  size_t names = 0;
  if (elf_getshdrstrndx(elf_, &names) != 0) fail(elf_problem("bad section header table"));
  // Every string of a string table ends inside it when its last byte is NUL.
  auto check_terminated = [&](const GElf_Shdr& h, const std::string& what) {
    // An empty table has no last byte, and back() on an empty span is undefined.
    if (h.sh_type != SHT_STRTAB || h.sh_size == 0) return;
    if (bytes(h.sh_offset, h.sh_size, what).back() != 0) fail(what + " does not end in a NUL byte");
  };
  GElf_Shdr names_header;
  // The section-name table is checked ahead of the loop because elf_strptr() reads from it for the
  // very first section.
  Elf_Scn* names_scn = elf_getscn(elf_, names);
  if (names_scn != nullptr && gelf_getshdr(names_scn, &names_header) != nullptr) {
    check_terminated(names_header, "section-name table");
  }
  Elf_Scn* scn = nullptr;
  elf_errno();  // clears an error left by an earlier file, so the test below sees only this loop's
  // Starting from null, elf_nextscn() gives section 1 first and skips the reserved section 0. So
  // sections_[0] is section 1, and lookups must compare the index field, not use the index as a
  // position.
  while ((scn = elf_nextscn(elf_, scn)) != nullptr) {
    GElf_Shdr h;
    if (gelf_getshdr(scn, &h) == nullptr) fail(elf_problem("bad section header"));
    ElfSection s;
    s.index = elf_ndxscn(scn);
    const char* name = elf_strptr(elf_, names, h.sh_name);
    if (name == nullptr) fail(elf_problem("bad name of section " + std::to_string(s.index)));
    s.name = name;
    s.type = h.sh_type;
    s.flags = h.sh_flags;
    s.address = h.sh_addr;
    s.offset = h.sh_offset;
    s.size = h.sh_size;
    s.link = h.sh_link;
    s.info = h.sh_info;
    s.entry_size = h.sh_entsize;
    s.alloc = (s.flags & SHF_ALLOC) != 0;
    s.write = (s.flags & SHF_WRITE) != 0;
    s.exec = (s.flags & SHF_EXECINSTR) != 0;
    s.kind = s.type == SHT_PROGBITS ? SectionKind::progbits : s.type == SHT_NOBITS ? SectionKind::nobits : SectionKind::other;
    // A NOBITS section such as .bss has a size in memory but no bytes in the file, so its extent
    // would be refused wrongly.
    if (s.type != SHT_NOBITS) bytes(s.offset, s.size, "section " + s.name);
    check_entry_size(s);
    check_terminated(h, "string table " + s.name);
    sections_.push_back(s);
  }
  // elf_nextscn() returns null both at the end and on an error; only the error number tells the
  // two apart.
  if (elf_errno() != 0) fail(elf_problem("bad section table"));
}

// The tables read entry by entry (symbols, relocations, dynamic entries) are
// counted by their stated entry size; it must be the one libelf reads with.
void ElfFile::check_entry_size(const ElfSection& s) const {
  Elf_Type kind = ELF_T_BYTE;
  switch (s.type) {
    case SHT_SYMTAB:
    case SHT_DYNSYM: kind = ELF_T_SYM; break;
    case SHT_REL: kind = ELF_T_REL; break;
    case SHT_RELA: kind = ELF_T_RELA; break;
    case SHT_DYNAMIC: kind = ELF_T_DYN; break;
    default: return;
  }
  size_t expected = gelf_fsize(elf_, kind, 1, EV_CURRENT);
  if (s.entry_size != expected) {
    fail("section " + s.name + " states entries of " + std::to_string(s.entry_size) + " bytes, not the " +
         std::to_string(expected) + " of its type");
  }
}

void ElfFile::read_symbols(const ElfSection& table, std::vector<ElfSymbol>& out, bool dynamic) {
  Elf_Data* data = section_data(*this, table);
  if (data == nullptr) fail(elf_problem("unreadable " + table.name));
  size_t section_count = 0;
  if (elf_getshdrnum(elf_, &section_count) != 0) fail(elf_problem("bad section header table"));
  // check_entry_size() has already matched entry_size to the class, for example 4800 bytes of
  // 24-byte entries make 200 symbols. The test for 0 guards the division.
  size_t count = table.entry_size == 0 ? 0 : table.size / table.entry_size;
  if (count > kMaxSymbols) {
    fail(table.name + " has " + std::to_string(count) + " symbols, more than the " + std::to_string(kMaxSymbols) +
         " this tool reads");
  }
  for (size_t i = 0; i < count; ++i) {
    GElf_Sym sym;
    if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) fail(elf_problem("bad symbol in " + table.name));
    ElfSymbol s;
    s.name = string_at(table.link, sym.st_name);
    s.value = sym.st_value;
    s.size = sym.st_size;
    s.type = symbol_type(GELF_ST_TYPE(sym.st_info));
    s.binding = symbol_binding(GELF_ST_BIND(sym.st_info));
    s.section = sym.st_shndx;
    // Undefined symbols and reserved indexes such as SHN_ABS name no real section and are let
    // through. Section 0 counts in section_count, so with 30 sections the highest valid index is
    // 29.
    if (s.section != SHN_UNDEF && s.section < SHN_LORESERVE && s.section >= section_count) {
      fail("symbol " + std::to_string(i) + " of " + table.name + " lies in section " + std::to_string(s.section) +
           ", past the " + std::to_string(section_count) + " sections");
    }
    s.dynamic = dynamic;
    out.push_back(std::move(s));
  }
}

// elf_ is declared after image_ and so destroyed before it: libelf lets go while the memory it
// works on still exists.
ElfFile::ElfHandle::~ElfHandle() {
  if (elf != nullptr) elf_end(elf);
}

Elf_Data* section_data(const ElfFile& file, const ElfSection& s) {
  Elf_Scn* scn = elf_getscn(file.libelf_handle(), s.index);
  // elf_getdata() gives entries converted to the host's byte order and layout, unlike the raw file
  // bytes of section_bytes(). Null covers a failure of either call, and callers must test for it.
  return scn == nullptr ? nullptr : elf_getdata(scn, nullptr);
}

std::optional<std::string> ElfFile::find_string(size_t section_index, size_t offset) const {
  const char* s = elf_strptr(elf_, section_index, offset);
  if (s == nullptr) return std::nullopt;
  return s;
}

std::string ElfFile::string_at(size_t section_index, size_t offset) const {
  auto s = find_string(section_index, offset);
  if (!s) fail(elf_problem("bad string reference"));
  return *s;
}

const ElfSection* ElfFile::section(const std::string& name) const {
  for (const auto& s : sections_) {
    // When several sections share a name, the first in the table wins.
    if (s.name == name) return &s;
  }
  return nullptr;
}

const ElfSection* ElfFile::section_of(const ElfSymbol& symbol) const {
  for (const auto& s : sections_) {
    // An undefined symbol has index 0, which matches nothing because sections_ starts at section
    // 1.
    if (s.index == symbol.section) return &s;
  }
  return nullptr;
}

const ElfSection* ElfFile::section_at(uint64_t address) const {
  for (const auto& s : sections_) {
    // The end is exclusive: a section at 0x1000 of size 0x200 holds 0x11ff but not 0x1200, and an
    // empty section holds no address.
    if ((s.flags & SHF_ALLOC) && address >= s.address && address - s.address < s.size) return &s;
  }
  return nullptr;
}

std::span<const uint8_t> ElfFile::section_bytes(const ElfSection& s) const {
  if (s.type == SHT_NOBITS) return {};
  return bytes(s.offset, s.size, "section " + s.name);
}

std::span<const uint8_t> ElfFile::bytes_at_address(uint64_t address, uint64_t size,
                                                   const std::string& what) const {
  const ElfSection* s = section_at(address);
  // The whole range must lie in the one section that holds its first byte. With a section at
  // 0x1000 of size 0x200, address 0x11fc leaves room for 4 bytes, and a request for 8 fails even
  // if another section follows directly.
  if (s == nullptr || s->type == SHT_NOBITS || size > s->size - (address - s->address)) {
    fail(what + " at address " + hex(address) + " is not inside a section with contents");
  }
  return bytes(s->offset + (address - s->address), size, what);
}

uint64_t ElfFile::read_word(uint64_t address, unsigned size, const std::string& what) const {
  auto b = bytes_at_address(address, size, what);
  bool little = header_.e_ident[EI_DATA] == ELFDATA2LSB;
  uint64_t v = 0;
  for (unsigned i = 0; i < size; ++i) {
    // Bytes 78 56 34 12 give 0x12345678 in a little-endian file and 0x78563412 in a big-endian
    // one, whatever the host's order. The size must be at most 8, or the shift exceeds the 64-bit
    // value.
    unsigned shift = 8 * (little ? i : size - 1 - i);
    v |= static_cast<uint64_t>(b[i]) << shift;
  }
  return v;
}

std::optional<ElfFile::LoadedAt> ElfFile::loaded_at(uint64_t address) const {
  std::optional<LoadedAt> at;
  for (const auto& seg : segments_) {
    // Uses the size in the file, not in memory, so the zero-filled tail of a segment counts as not
    // mapped from the file.
    if (seg.type != PT_LOAD || address < seg.vaddr || address - seg.vaddr >= seg.file_size) continue;
    uint64_t into = address - seg.vaddr;
    // With a segment at 0x2000, file offset 0x1000 and 0x500 file bytes, address 0x2100 gives
    // offset 0x1100 and room 0x400. The loop goes on, so a later match replaces this one.
    at = LoadedAt{seg.offset + into, seg.file_size - into};
  }
  return at;
}

std::vector<ElfRelocation> ElfFile::relocations(const std::string& section_name) const {
  std::vector<ElfRelocation> out;
  const ElfSection* s = section(section_name);
  // A missing section, or one of another type, yields an empty list and no fault.
  if (s == nullptr || (s->type != SHT_RELA && s->type != SHT_REL)) return out;
  Elf_Data* data = section_data(*this, *s);
  if (data == nullptr) fail(elf_problem("unreadable " + section_name));
  const std::vector<ElfSymbol>* syms = nullptr;
  for (const auto& t : sections_) {
    // The section's link says which symbol table its indexes count in; the same number names
    // different symbols in the two tables. If no section matches, syms stays null and the
    // relocations carry no symbol.
    if (t.index == s->link) syms = t.type == SHT_DYNSYM ? &dynamic_symbols_ : &symbols_;
  }
  size_t count = s->entry_size == 0 ? 0 : s->size / s->entry_size;
  for (size_t i = 0; i < count; ++i) {
    uint64_t offset = 0;
    uint64_t info = 0;
    std::optional<int64_t> addend;
    // Only RELA entries carry an addend. For REL it stays nullopt, which differs from a stated
    // addend of 0, because the value sits in the place being patched.
    if (s->type == SHT_RELA) {
      GElf_Rela r;
      if (gelf_getrela(data, static_cast<int>(i), &r) == nullptr) fail(elf_problem("bad relocation"));
      offset = r.r_offset;
      info = r.r_info;
      addend = r.r_addend;
    } else {
      GElf_Rel r;
      if (gelf_getrel(data, static_cast<int>(i), &r) == nullptr) fail(elf_problem("bad relocation"));
      offset = r.r_offset;
      info = r.r_info;
    }
    // gelf hands out 32-bit relocations in the 64-bit layout.
    uint64_t sym = GELF_R_SYM(info);
    // The symbol index is the upper half of info and the type the lower: 0x500000007 means symbol
    // 5, type 7.
    unsigned type = static_cast<unsigned>(GELF_R_TYPE(info));
    ElfRelocation rel{offset, type, "", addend};
    // Index 0 means the relocation has no symbol. It, or an index past the table, leaves the name
    // empty and the symbol fields at their defaults.
    if (syms != nullptr && sym != 0 && sym < syms->size()) {
      const ElfSymbol& named = (*syms)[sym];
      rel.symbol = named.name;
      rel.symbol_defined = named.defined();
      rel.symbol_value = named.value;
      rel.symbol_size = named.size;
    }
    out.push_back(rel);
  }
  return out;
}

}  // namespace groundtruth
