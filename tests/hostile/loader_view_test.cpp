// Wrong files whose section headers, or the views a tool builds from them,
// say one thing while the kernel and the dynamic loader read another: what
// is loaded, linked, relocated and run before main. Each row is a copy of a
// deliverable changed in one way; `groundtruth check` must exit 1 and fail
// the row's property with a phrase that names the fault.
#include <gtest/gtest.h>
#include <libelf.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "deliverables.h"
#include "elf_image.h"
#include "process_run.h"
#include "read_facts.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

// A namespace of its own: the folder's test files compile as one unit.
namespace sample_test::loader_view {
namespace {

namespace fs = std::filesystem;

const Deliverable& kDynamic32 = deliverable(kI386Dynamic);
const Deliverable& kStatic32 = deliverable(kI386Static);
const Deliverable& kDynamic64 = deliverable(kX86_64Dynamic);
const Deliverable& kReducedStatic = deliverable(sample_test::kReduced);

const ElfField kSectionName = SAMPLE_ELF_FIELD(Shdr, sh_name);
const ElfField kSectionType = SAMPLE_ELF_FIELD(Shdr, sh_type);
const ElfField kSectionOffset = SAMPLE_ELF_FIELD(Shdr, sh_offset);
const ElfField kSectionSize = SAMPLE_ELF_FIELD(Shdr, sh_size);
const ElfField kSectionLink = SAMPLE_ELF_FIELD(Shdr, sh_link);
const ElfField kSectionEntrySize = SAMPLE_ELF_FIELD(Shdr, sh_entsize);
const ElfField kSegmentFileSize = SAMPLE_ELF_FIELD(Phdr, p_filesz);
const ElfField kRelocationOffset = SAMPLE_ELF_FIELD(Rel, r_offset);
const ElfField kSegmentType = SAMPLE_ELF_FIELD(Phdr, p_type);
const ElfField kSegmentFlags = SAMPLE_ELF_FIELD(Phdr, p_flags);
const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
const ElfField kSegmentAddress = SAMPLE_ELF_FIELD(Phdr, p_vaddr);
const ElfField kSegmentPhysicalAddress = SAMPLE_ELF_FIELD(Phdr, p_paddr);
const ElfField kSegmentMemorySize = SAMPLE_ELF_FIELD(Phdr, p_memsz);
const ElfField kSegmentAlign = SAMPLE_ELF_FIELD(Phdr, p_align);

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

// The address of a symbol of the program: from the file's own symbol table,
// or for a stripped deliverable from its twin's.
uint64_t program_address(const Deliverable& d, const std::string& name) {
  return ElfImage(d.twin ? *d.twin : d.path).symbol(".symtab", name).st_value;
}

// The dynamic table as PT_DYNAMIC places it.
struct DynamicTable {
  uint64_t offset = 0;
  uint64_t address = 0;
  unsigned entry_size = 0;
  size_t entries = 0;  // that the segment's file bytes hold
};

DynamicTable dynamic_table(const ElfImage& image) {
  for (const auto& p : image.segments()) {
    if (p.p_type != PT_DYNAMIC) continue;
    unsigned entry = 2 * pointer_size(image);
    return {p.p_offset, p.p_vaddr, entry, static_cast<size_t>(p.p_filesz / entry)};
  }
  throw std::runtime_error("no PT_DYNAMIC");
}

uint64_t dynamic_entry_at(const ElfImage& image, size_t index) {
  DynamicTable t = dynamic_table(image);
  return t.offset + index * t.entry_size;
}

// The index of the first entry with `tag`.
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

// Room inside PT_DYNAMIC's bytes `skip` entries after its DT_NULL, which the
// loader never reads: its file offset and address.
struct Room {
  uint64_t offset;
  uint64_t address;
};

Room dynamic_room(const ElfImage& image, size_t skip, uint64_t bytes) {
  DynamicTable t = dynamic_table(image);
  size_t first = dynamic_index(image, DT_NULL) + 1 + skip;
  if ((t.entries - first) * t.entry_size < bytes) throw std::runtime_error("no room after DT_NULL");
  return {t.offset + first * t.entry_size, t.address + first * t.entry_size};
}


// The entry code's call that never returns (the one followed by hlt): the
// file offset of its 32-bit field and the address after the call.
struct EntryCall {
  uint64_t field;
  uint64_t next;
  bool through_memory;  // call *disp(%rip): the field is a displacement to the slot
};

EntryCall entry_call(const ElfImage& image) {
  uint64_t entry = image.is_64() ? word_at(image, offsetof(Elf64_Ehdr, e_entry), 8)
                                 : word_at(image, offsetof(Elf32_Ehdr, e_entry), 4);
  uint64_t at = image.file_offset_of(entry);
  for (uint64_t i = at; i < at + 96; ++i) {
    if (image.bytes()[i] == 0xe8 && image.bytes()[i + 5] == 0xf4) return {i + 1, entry + (i - at) + 5, false};
    if (image.bytes()[i] == 0xff && image.bytes()[i + 1] == 0x15 && image.bytes()[i + 6] == 0xf4)
      return {i + 2, entry + (i - at) + 6, true};
  }
  throw std::runtime_error("no call followed by hlt in the entry code");
}

// The relocation entry of the section `table` whose symbol is `symbol`'s
// index in .dynsym; its file offset.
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

// --- the changes -----------------------------------------------------------

// A version need chained with vna_next after the last one that vn_cnt counts,
// its entry and name in the room after DT_NULL.
void chain_version_after_count(ElfImage& image, const std::string& version) {
  GElf_Shdr vr = image.section(".gnu.version_r");
  uint64_t aux = vr.sh_offset + word_at(image, vr.sh_offset + 8, 4);  // vn_aux
  uint64_t highest = 0;
  while (true) {
    highest = std::max(highest, word_at(image, aux + 6, 2) & 0x7fff);  // vna_other
    uint64_t next = word_at(image, aux + 12, 4);
    if (next == 0) break;
    aux += next;
  }
  Room room = dynamic_room(image, 0, 16 + version.size() + 1);
  uint64_t aux_address = vr.sh_addr + (aux - vr.sh_offset);
  image.set_word(aux + 12, room.address - aux_address, 4);
  image.set_word(room.offset, elf_hash(version.c_str()), 4);
  image.set_word(room.offset + 4, 0, 2);
  image.set_word(room.offset + 6, highest + 1, 2);
  image.set_word(room.offset + 8, room.address + 16 - dynamic_value(image, DT_STRTAB), 4);
  image.set_word(room.offset + 12, 0, 4);
  set_string(image, room.offset + 16, version);
}

// The last version need of .gnu.version_r chained back to the one before
// it: a 32-bit loader's pointer arithmetic wraps, and walks the two for ever.
void chain_versions_in_a_loop(ElfImage& image) {
  GElf_Shdr vr = image.section(".gnu.version_r");
  uint64_t aux = vr.sh_offset + word_at(image, vr.sh_offset + 8, 4);  // vn_aux
  uint64_t next = word_at(image, aux + 12, 4);
  if (next == 0) throw std::runtime_error("a single version need");
  while (word_at(image, aux + next + 12, 4) != 0) {
    aux += next;
    next = word_at(image, aux + 12, 4);
  }
  image.set_word(aux + next + 12, (uint64_t{1} << 32) - next, 4);
}

// The terminating DT_NULL made DT_NEEDED `library` (named in the room after
// the next entry, which now ends the table), the .dynamic section's size
// ending before it.
void need_library_after_section_end(ElfImage& image, const std::string& library) {
  size_t end = dynamic_index(image, DT_NULL);
  Room room = dynamic_room(image, 1, library.size() + 1);
  set_string(image, room.offset, library);
  set_dynamic(image, end, DT_NEEDED, room.address - dynamic_value(image, DT_STRTAB));
  image.set_section(".dynamic", kSectionSize, end * dynamic_table(image).entry_size);
}

// .dynstr's section header moved to an unloaded copy of it, while the table
// DT_STRTAB names says `now` where it said `was`.
// The section's header pointed at a copy of its bytes in file bytes no
// segment loads: what is read through the header is the copy, what runs is
// the original. Its header as it was.
GElf_Shdr point_header_at_copy(ElfImage& image, const std::string& section) {
  GElf_Shdr s = image.section(section);
  uint64_t copy = unloaded_room(image, s.sh_size);
  for (uint64_t i = 0; i < s.sh_size; ++i) image.set_byte(copy + i, image.bytes()[s.sh_offset + i]);
  image.set_section(section, kSectionOffset, copy);
  return s;
}

// .rodata read from a copy while the loaded switch table, and all else in
// .rodata, is overwritten with int3 bytes.
void run_other_rodata_than_its_header_shows(ElfImage& image) {
  GElf_Shdr s = point_header_at_copy(image, ".rodata");
  for (uint64_t i = 0; i < s.sh_size; ++i) image.set_byte(s.sh_offset + i, 0xcc);
}

void rename_import_behind_section(ElfImage& image, const std::string& was, const std::string& now) {
  GElf_Shdr s = point_header_at_copy(image, ".dynstr");
  const auto* table = reinterpret_cast<const char*>(image.bytes().data() + s.sh_offset);
  std::string text(table, s.sh_size);
  size_t at = text.find(std::string(1, '\0') + was + '\0');
  if (at == std::string::npos || was.size() != now.size()) throw std::runtime_error("no string " + was);
  for (size_t i = 0; i < now.size(); ++i) image.set_byte(s.sh_offset + at + 1 + i, now[i]);
}

// The weak __gmon_start__ relocation made to write at `address`.
void relocate_at(ElfImage& image, uint64_t address) {
  const char* table = image.is_64() ? ".rela.dyn" : ".rel.dyn";
  image.set(relocation_of(image, table, "__gmon_start__"), kRelocationOffset, address);
}

// DT_DEBUG, which only debuggers read, made DT_TEXTREL.
void mark_text_relocations(ElfImage& image) { set_dynamic(image, dynamic_index(image, DT_DEBUG), DT_TEXTREL, 0); }

// The entry code's call of __libc_start_main made to reach `target`: a code
// address for a direct call, a GOT slot for a call through memory.
void retarget_entry_call(ElfImage& image, uint64_t target) {
  EntryCall c = entry_call(image);
  image.set_word(c.field, target - c.next, 4);
}

// The PLT entry of an import of the i386 dynamic file: its jump's slot is
// the import's jump-slot relocation.
uint64_t plt_entry_of(const ElfImage& image, const std::string& import) {
  uint64_t slot = relocated_address(image, ".rel.plt", import);
  GElf_Shdr plt = image.section(".plt");
  for (uint64_t at = plt.sh_offset; at + 6 <= plt.sh_offset + plt.sh_size; ++at) {
    if (image.bytes()[at] == 0xff && image.bytes()[at + 1] == 0x25 && word_at(image, at + 2, 4) == slot)
      return plt.sh_addr + (at - plt.sh_offset);
  }
  throw std::runtime_error("no PLT entry of " + import);
}

// Every jump of the i386 .plt through an absolute slot, `jmp *slot`, made
// the position-independent form `jmp *disp(%ebx)` off DT_PLTGOT (6 bytes both).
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

void set_pointer_at_address(ElfImage& image, uint64_t address, uint64_t value) {
  image.set_word(image.file_offset_of(address), value, pointer_size(image));
}

// A section's name made `name`, written over its own name in .shstrtab (which
// must be as long or longer).
void rename_section(ElfImage& image, const std::string& section, const std::string& name) {
  GElf_Shdr names = image.section(".shstrtab");
  GElf_Shdr s = image.section(section);
  if (name.size() > section.size()) throw std::runtime_error("a longer name than " + section);
  set_string(image, names.sh_offset + s.sh_name, name);
}

// .comment made a symbol table: one null symbol in unloaded bytes, its names
// in .shstrtab.
void comment_as_symbol_table(ElfImage& image) {
  uint64_t entry = image.is_64() ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym);
  uint64_t at = unloaded_room(image, entry);
  for (uint64_t i = 0; i < entry; ++i) image.set_byte(at + i, 0);
  uint64_t names_index = image.is_64() ? word_at(image, offsetof(Elf64_Ehdr, e_shstrndx), 2)
                                       : word_at(image, offsetof(Elf32_Ehdr, e_shstrndx), 2);
  image.set_section(".comment", kSectionType, SHT_SYMTAB);
  image.set_section(".comment", kSectionOffset, at);
  image.set_section(".comment", kSectionSize, entry);
  image.set_section(".comment", kSectionEntrySize, entry);
  image.set_section(".comment", kSectionLink, names_index);
}

// Entry `k` of the switch's table, as the unchanged deliverable has it.
uint64_t switch_table_entry(const Deliverable& d, uint64_t k) {
  const groundtruth::Facts facts = groundtruth::read_facts(d.path, d.twin);
  const groundtruth::JumpTable* table = facts.switch_table();
  if (table == nullptr) throw std::runtime_error(d.name + " has no switch table");
  return table->address + k * table->entry_size;
}

// The first load segment whose memory holds `address` made writable.
void make_writable(ElfImage& image, uint64_t address) {
  const auto all = image.segments();
  for (size_t k = 0; k < all.size(); ++k) {
    if (all[k].p_type != PT_LOAD || address < all[k].p_vaddr || address - all[k].p_vaddr >= all[k].p_memsz) continue;
    image.set_segment(k, kSegmentFlags, all[k].p_flags | PF_W);
    return;
  }
  throw std::runtime_error("no load segment holds the address");
}

// The weak __gmon_start__ relocation made an R_X86_64_64 that writes at `address`.
void relocate_word_at(ElfImage& image, uint64_t address) {
  relocate_at(image, address);
  uint64_t entry = relocation_of(image, ".rela.dyn", "__gmon_start__");
  uint64_t info = word_at(image, entry + 8, 8);
  image.set_word(entry + 8, (info & ~uint64_t{0xffffffff}) | R_X86_64_64, 8);
}

// The DT_NULL that ends the dynamic table made DT_RELR, and the entry after
// it DT_RELRSZ, for packed relative relocations `words` placed in the room
// after the new end.
void add_relr(ElfImage& image, const std::vector<uint64_t>& words) {
  size_t end = dynamic_index(image, DT_NULL);
  Room room = dynamic_room(image, 2, 8 * words.size());
  for (size_t i = 0; i < words.size(); ++i) image.set_word(room.offset + 8 * i, words[i], 8);
  set_dynamic(image, end, DT_RELR, room.address);
  set_dynamic(image, end + 1, DT_RELRSZ, 8 * words.size());
}

// The phrase of a DT_RELR relocation's write into the switch's table at `address`.
std::string relr_write_at(uint64_t address) {
  std::ostringstream phrase;
  phrase << "the DT_RELR relocation at 0x" << std::hex << address << " (R_X86_64_RELATIVE) writes 8 bytes into the switch's table";
  return phrase.str();
}

// PT_GNU_STACK made a last load segment of 16 writable bytes at the end of
// the page that holds `address`, mapped from the file's first page: the
// kernel maps the whole page from there, over what the earlier segments put.
void map_page_over(ElfImage& image, uint64_t address) {
  const auto all = image.segments();
  for (size_t k = 0; k < all.size(); ++k) {
    if (all[k].p_type != PT_GNU_STACK) continue;
    const uint64_t at = (address & ~uint64_t{0xfff}) + 0xff0;
    image.set_segment(k, kSegmentType, PT_LOAD);
    image.set_segment(k, kSegmentOffset, 0xff0);
    image.set_segment(k, kSegmentAddress, at);
    image.set_segment(k, kSegmentPhysicalAddress, at);
    image.set_segment(k, kSegmentFileSize, 0x10);
    image.set_segment(k, kSegmentMemorySize, 0x10);
    image.set_segment(k, kSegmentAlign, 0x1000);
    return;
  }
  throw std::runtime_error("no PT_GNU_STACK");
}

// A section header's size changed by `by` bytes, all else as it was, and
// the phrase of the fault: the header's own size and address, as the line
// gives them.
struct SizeChange {
  std::function<void(ElfImage&)> change;
  std::string phrase;
};
SizeChange resize_section(const Deliverable& d, const std::string& section, int64_t by) {
  const GElf_Shdr s = ElfImage(d.path).section(section);
  std::ostringstream phrase;
  phrase << "the " << section << " section header (" << s.sh_size + by << " bytes at 0x" << std::hex << s.sh_addr;
  return {[=](ElfImage& i) { i.set_section(section, kSectionSize, s.sh_size + by); }, phrase.str()};
}

// --- the table -------------------------------------------------------------

struct LoaderViewCase {
  const char* name;
  const Deliverable* file;  // checked with its twin when it has one
  std::function<void(ElfImage&)> change;
  const char* property;
  std::string phrase;  // in the property's FAIL line
};

void PrintTo(const LoaderViewCase& c, std::ostream* os) { *os << c.name; }

std::vector<LoaderViewCase> cases() {
  return {
      // Versions and libraries the loader reads past what the section headers count.
      {"VersionChainedAfterVnCnt", &kDynamic32, [](ElfImage& i) { chain_version_after_count(i, "GLIBC_2.34"); },
       "imports", "needs GLIBC_2.34, later than GLIBC_2.7"},
      {"VersionChainedAfterVnCntX86_64", &kDynamic64, [](ElfImage& i) { chain_version_after_count(i, "GLIBC_2.34"); },
       "imports", "but its vn_cnt counts"},
      {"VersionChainLoops", &kDynamic32, chain_versions_in_a_loop, "imports", "run on past 1024 entries"},
      {"VerneedNumCountsMore", &kDynamic32,
       [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_VERNEEDNUM), DT_VERNEEDNUM, 2); }, "imports",
       "DT_VERNEEDNUM 2"},
      {"NeededAfterDynamicSectionEnd", &kDynamic32, [](ElfImage& i) { need_library_after_section_end(i, "libm.so.6"); },
       "linking", "needs libc.so.6, libm.so.6"},
      {"NeededAfterDynamicSectionEndNamesBoth", &kDynamic64,
       [](ElfImage& i) { need_library_after_section_end(i, "libm.so.6"); }, "linking",
       "the .dynamic section header"},
      {"DynamicSegmentEndsBeforeNull", &kDynamic32,
       [](ElfImage& i) {
         for (size_t k = 0; k < i.segments().size(); ++k) {
           if (i.segments()[k].p_type == PT_DYNAMIC)
             i.set_segment(k, kSegmentFileSize, 4 * dynamic_table(i).entry_size);
         }
       },
       "linking", "end before the DT_NULL the loader reads up to"},
      // Strings the loader reads where the section header points elsewhere.
      {"DynstrHeaderAtCopy", &kDynamic32, [](ElfImage& i) { rename_import_behind_section(i, "printf", "system"); },
       "imports", "system"},
      {"DynstrHeaderAtCopyNamesBoth", &kDynamic64,
       [](ElfImage& i) { rename_import_behind_section(i, "printf", "system"); }, "imports", "DT_STRTAB"},
      // The switch's table read through a header that points at a copy.
      {"RodataHeaderAtCopy", &kDynamic32, run_other_rodata_than_its_header_shows, "loadable",
       ".rodata's bytes are at file offset"},
      {"RodataHeaderAtCopyX86_64", &kDynamic64, run_other_rodata_than_its_header_shows, "loadable",
       "maps file offset"},
      // Each section header's size held against the table the loader reads.
      {"InterpSectionOneByteLonger", &kDynamic32, resize_section(kDynamic32, ".interp", 1).change, "linking",
       resize_section(kDynamic32, ".interp", 1).phrase},
      {"DynamicSectionOneEntryShorter", &kDynamic64, resize_section(kDynamic64, ".dynamic", -16).change, "linking",
       resize_section(kDynamic64, ".dynamic", -16).phrase},
      {"DynstrSectionTwoBytesLonger", &kDynamic64, resize_section(kDynamic64, ".dynstr", 2).change, "imports",
       resize_section(kDynamic64, ".dynstr", 2).phrase},
      // The interpreter as the kernel reads it.
      {"InterpreterWithoutNul", &kDynamic32,
       [](ElfImage& i) {
         for (size_t k = 0; k < i.segments().size(); ++k) {
           if (i.segments()[k].p_type == PT_INTERP)
             i.set_segment(k, kSegmentFileSize, i.segments()[k].p_filesz - 1);
         }
       },
       "linking", "do not end in a NUL byte"},
      {"InterpSectionHoldsAnotherPath", &kDynamic32,
       [](ElfImage& i) {
         GElf_Shdr dynstr = i.section(".dynstr");
         const auto* text = reinterpret_cast<const char*>(i.bytes().data() + dynstr.sh_offset);
         uint64_t at = std::string(text, dynstr.sh_size).find("libc.so.6");
         i.set_section(".interp", kSectionOffset, dynstr.sh_offset + at);
       },
       "linking", "the .interp section header"},
      // Relocations that write into the program's code.
      {"RelocationWritesMainWithTextrel", &kDynamic32,
       [](ElfImage& i) {
         relocate_at(i, program_address(kDynamic32, "main"));
         mark_text_relocations(i);
       },
       "loadable", "into main"},
      {"RelocationWritesMainWithTextrelX86_64", &kDynamic64,
       [](ElfImage& i) {
         relocate_at(i, program_address(kDynamic64, "main"));
         mark_text_relocations(i);
       },
       "loadable", "into main"},
      {"TextrelAlone", &kDynamic32, mark_text_relocations, "loadable", "DT_TEXTREL"},
      {"RelocationWritesNumber", &kDynamic64, [](ElfImage& i) { relocate_at(i, program_address(kDynamic64, "number")); },
       "loadable", "into number"},
      // Nothing the loader writes, of any kind, lands in the switch's table,
      // and its page stays read-only as the kernel leaves it.
      {"RelocationWritesSwitchTableEntry", &kDynamic64,
       [](ElfImage& i) {
         relocate_word_at(i, switch_table_entry(kDynamic64, 7));
         make_writable(i, switch_table_entry(kDynamic64, 7));
       },
       "loadable", "(R_X86_64_64 for __gmon_start__) writes 8 bytes into the switch's table"},
      {"SwitchTableSegmentWritable", &kDynamic64, [](ElfImage& i) { make_writable(i, switch_table_entry(kDynamic64, 0)); },
       "loadable", "which holds the switch's table, is left writable by the load segment at"},
      {"SegmentOffsetOffItsPage", &kDynamic32,
       [](ElfImage& i) {
         const auto all = i.segments();
         for (size_t k = 0; k < all.size(); ++k)
           if (all[k].p_type == PT_LOAD && (all[k].p_flags & PF_W)) i.set_segment(k, kSegmentOffset, all[k].p_offset + 4);
       },
       "loadable", "at another place in its page than its address: the kernel refuses to map it"},
      {"CodeSegmentNotExecutable", &kDynamic32,
       [](ElfImage& i) {
         const auto all = i.segments();
         for (size_t k = 0; k < all.size(); ++k)
           if (all[k].p_type == PT_LOAD && (all[k].p_flags & PF_X)) i.set_segment(k, kSegmentFlags, all[k].p_flags & ~PF_X);
       },
       "loadable", "which holds main, is left without execute permission by the load segment at"},
      {"IrelativeWritesSwitchTable", &kReducedStatic,
       [](ElfImage& i) { i.set(i.section(".rela.plt").sh_offset, kRelocationOffset, switch_table_entry(kReducedStatic, 7)); },
       "loadable", "(R_X86_64_IRELATIVE) writes 8 bytes into the switch's table"},
      // The start-up code applies the table the link bounds with
      // __rel_iplt_start and __rel_iplt_end, whatever the section headers say.
      {"StartUpIrelativeHiddenFromSectionHeaders", &kStatic32,
       [](ElfImage& i) {
         i.set(i.section(".rel.plt").sh_offset, kRelocationOffset, switch_table_entry(kStatic32, 7));
         i.set_section(".rel.plt", kSectionType, SHT_PROGBITS);
       },
       "loadable", "__rel_iplt_start relocation at 0x"},
      {"DtRelrWithoutSize", &kDynamic64,
       [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_NULL), DT_RELR, dynamic_room(i, 1, 8).address); },
       "loadable", "DT_RELR without its size"},
      {"DtRelrWritesSwitchTable", &kDynamic64, [](ElfImage& i) { add_relr(i, {switch_table_entry(kDynamic64, 7)}); },
       "loadable", relr_write_at(switch_table_entry(kDynamic64, 7))},
      // An address the table does not touch, then a bitmap whose eighth bit
      // is entry 7: 8 + 7 * 8 bytes past that address.
      {"DtRelrBitmapWritesSwitchTable", &kDynamic64,
       [](ElfImage& i) { add_relr(i, {switch_table_entry(kDynamic64, 0) - 8, (uint64_t{1} << 8) | 1}); },
       "loadable", relr_write_at(switch_table_entry(kDynamic64, 7))},
      // A bitmap that marks nothing moves the next one on by 63 words.
      {"DtRelrSecondBitmapWritesSwitchTable", &kDynamic64,
       [](ElfImage& i) { add_relr(i, {switch_table_entry(kDynamic64, 7) - 8 - 63 * 8, 1, 3}); }, "loadable",
       relr_write_at(switch_table_entry(kDynamic64, 7))},
      {"DtAuditUnread", &kDynamic32, [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_NULL), DT_AUDIT, 1); },
       "linking", "PT_DYNAMIC holds an entry DT_AUDIT, which this tool does not read"},
      // What the kernel leaves on a page that a later segment maps again.
      {"LoadSegmentMapsTheSwitchTablesPageAgain", &kDynamic64,
       [](ElfImage& i) { map_page_over(i, switch_table_entry(kDynamic64, 0)); }, "loadable",
       "in the switch's table, the load segment at 0x402ff0, which the kernel maps there last, leaves the byte of file offset"},

      // The entry code's call that hands main over.
      {"EntryCallsExitThroughPlt", &kDynamic32,
       [](ElfImage& i) { retarget_entry_call(i, plt_entry_of(i, "exit")); }, "symbols", "reaches exit"},
      {"EntryCallsExitThroughPositionIndependentPlt", &kDynamic32,
       [](ElfImage& i) {
         retarget_entry_call(i, plt_entry_of(i, "exit"));
         make_plt_position_independent(i);
       },
       "symbols", "reaches exit (the DT_JMPREL relocation of its PLT entry's slot"},
      {"EntryCallsExitThroughGotSlot", &kDynamic64,
       [](ElfImage& i) { retarget_entry_call(i, relocated_address(i, ".rela.plt", "exit")); }, "symbols",
       "reaches exit"},
      {"EntryCallsExitStatic", &kStatic32,
       [](ElfImage& i) { retarget_entry_call(i, i.symbol(".symtab", "exit").st_value); }, "symbols",
       "reaches exit"},
      {"EntryCallsExitStaticByTwin", &kReducedStatic,
       [](ElfImage& i) { retarget_entry_call(i, program_address(kReducedStatic, "exit")); }, "symbols", "reaches exit"},
      // Start-up and exit entries that run the program's functions.
      {"DtInitAtTailCaller", &kDynamic32,
       [](ElfImage& i) {
         set_dynamic(i, dynamic_index(i, DT_INIT), DT_INIT, program_address(kDynamic32, "TailCaller"));
       },
       "symbols", "DT_INIT points at TailCaller"},
      {"DtInitArrayAtTailCaller", &kDynamic64,
       [](ElfImage& i) {
         set_pointer_at_address(i, dynamic_value(i, DT_INIT_ARRAY), program_address(kDynamic64, "TailCaller"));
       },
       "symbols", "DT_INIT_ARRAY[0] points at TailCaller"},
      // A relative relocation sets DT_INIT_ARRAY[0] to its addend, whatever the slot holds.
      {"RelativeRelocationSetsInitArrayToTailCaller", &kDynamic64,
       [](ElfImage& i) {
         relocate_at(i, dynamic_value(i, DT_INIT_ARRAY));
         uint64_t entry = relocation_of(i, ".rela.dyn", "__gmon_start__");
         i.set_word(entry + 8, R_X86_64_RELATIVE, 8);
         i.set_word(entry + 16, program_address(kDynamic64, "TailCaller"), 8);
       },
       "symbols", "DT_INIT_ARRAY[0] points at TailCaller"},
      {"RelocationRewritesInitArray", &kDynamic64, [](ElfImage& i) { relocate_at(i, dynamic_value(i, DT_INIT_ARRAY)); },
       "symbols", "is rewritten at load time by a R_X86_64_GLOB_DAT relocation"},
      {"InitArrayAtTailCallerStatic", &kStatic32,
       [](ElfImage& i) {
         set_pointer_at_address(i, i.section(".init_array").sh_addr, program_address(kStatic32, "TailCaller"));
       },
       "symbols", ".init_array[0] points at TailCaller"},
      {"FiniArrayAtTailCallerStaticByTwin", &kReducedStatic,
       [](ElfImage& i) {
         set_pointer_at_address(i, i.section(".fini_array").sh_addr, program_address(kReducedStatic, "TailCaller"));
       },
       "symbols", ".fini_array[0] points at TailCaller"},
      {"IrelativeResolverAtTailCallerStatic", &kStatic32,
       [](ElfImage& i) {
         GElf_Shdr rel = i.section(".rel.plt");
         set_pointer_at_address(i, word_at(i, rel.sh_offset, 4), program_address(kStatic32, "TailCaller"));
       },
       "symbols", "IRELATIVE relocation"},
      // Every form a debugger reads symbols from.
      {"DebugLink", &kDynamic64, [](ElfImage& i) { rename_section(i, ".note.gnu.build-id", ".gnu_debuglink"); },
       "no-debug", ".gnu_debuglink"},
      {"MiniDebugInfo", &kDynamic64, [](ElfImage& i) { rename_section(i, ".note.gnu.build-id", ".gnu_debugdata"); },
       "symbols", ".gnu_debugdata"},
      {"SymbolTableUnderAnotherNameStripped", &kDynamic64, comment_as_symbol_table, "symbols",
       "a symbol table (.comment)"},
      {"SymbolTableUnderAnotherNameKept", &kDynamic32,
       [](ElfImage& i) {
         i.set_section(".symtab", kSectionName, i.section(".strtab").sh_name);
       },
       "no-debug", "symbol table under another name"},
  };
}

// The bytes of .text, which a stripped file and its twin must share.
std::vector<uint8_t> text_of(const ElfImage& image) {
  GElf_Shdr text = image.section(".text");
  auto begin = image.bytes().begin() + static_cast<std::ptrdiff_t>(text.sh_offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(text.sh_size)};
}

// The changed copy of the row's deliverable, under the deliverable's own name
// so that it is checked as that deliverable, and the arguments that check
// it: with the deliverable's twin, or where the change reaches the code,
// with a copy of the twin changed alike (a twin must hold the same code).
std::vector<std::string> changed_copy(const LoaderViewCase& c) {
  fs::path folder = fs::path(process_scratch().path(c.name));
  fs::create_directories(folder);
  ElfImage image(c.file->path);
  const std::vector<uint8_t> text = text_of(image);
  c.change(image);
  std::vector<std::string> argv = {GROUNDTRUTH, "check", image.write((folder / c.file->name).string())};
  if (!c.file->twin) return argv;
  std::string twin = *c.file->twin;
  if (text_of(image) != text) {
    ElfImage changed_twin(twin);
    c.change(changed_twin);
    twin = changed_twin.write((folder / (c.file->name + ".unstripped")).string());
  }
  argv.insert(argv.end(), {"--symbols", twin});
  return argv;
}

class LoaderView : public testing::TestWithParam<LoaderViewCase> {};

TEST_P(LoaderView, CheckFailsThePropertyNamingTheFault) {
  const LoaderViewCase& c = GetParam();
  ProcessRun run = run_process(changed_copy(c));
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  bool seen = false;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("ok   ", 0) == 0 || line.rfind("FAIL ", 0) == 0) << line;
    if (line.rfind(std::string("FAIL ") + c.property + ": ", 0) != 0) continue;
    seen = true;
    EXPECT_NE(line.find(c.phrase), std::string::npos) << line;
  }
  EXPECT_TRUE(seen) << "no FAIL line for " << c.property << " in\n" << run.out;
}

// The i386 PLT's position-independent form names the imports as the
// absolute form does: every property holds.
TEST(PositionIndependentPlt, NamesTheImportsItJumpsTo) {
  ElfImage image(kDynamic32.path);
  make_plt_position_independent(image);
  fs::path folder = fs::path(process_scratch().path("position-independent-plt"));
  fs::create_directories(folder);
  ProcessRun run = run_process({GROUNDTRUTH, "check", image.write((folder / kDynamic32.name).string())});
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the entry code hands main to __libc_start_main"), std::string::npos) << run.out;
}

// PT_INTERP of exactly as many bytes as the kernel takes (PATH_MAX, its
// last a NUL) is read; one byte more, and the kernel refuses the file. (The
// .interp section header, left as it was, is named at both sizes.)
TEST(InterpreterBound, FourThousandNinetySixBytesAreReadOneMoreRefused) {
  for (uint64_t size : {uint64_t{4096}, uint64_t{4097}}) {
    SCOPED_TRACE(size);
    ElfImage image(kDynamic32.path);
    const auto all = image.segments();
    for (size_t k = 0; k < all.size(); ++k) {
      if (all[k].p_type != PT_INTERP) continue;
      image.set_segment(k, kSegmentFileSize, size);
      image.set_byte(all[k].p_offset + size - 1, 0);
    }
    fs::path folder = fs::path(process_scratch().path("interp-" + std::to_string(size)));
    fs::create_directories(folder);
    ProcessRun run = run_process({GROUNDTRUTH, "check", image.write((folder / kDynamic32.name).string())});
    EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES, std::to_string(size)));
    EXPECT_EQ(run.err, "");
    std::string linking;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" linking: ") != std::string::npos) linking = line;
    EXPECT_EQ(linking.rfind("FAIL linking: ", 0), 0u) << linking;
    EXPECT_NE(linking.find("is not what PT_INTERP gives the loader (" + std::to_string(size) + " bytes"), std::string::npos)
        << linking;
    const bool refused = linking.find("PT_INTERP's " + std::to_string(size) + " bytes are not 2 to 4096") != std::string::npos;
    EXPECT_EQ(refused, size == 4097) << linking;
    EXPECT_EQ(linking.find("do not end in a NUL byte"), std::string::npos) << linking;
  }
}

INSTANTIATE_TEST_SUITE_P(Wrong, LoaderView, testing::ValuesIn(cases()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test::loader_view
