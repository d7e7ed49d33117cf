// Every bound the reader checks, each reached by a wrong file: a deliverable
// changed in one place so that the next read would cross that bound. The
// reader must stop there with its error, or read on and give the verdict a
// bounded read gives; without the bound the outcome differs (a read past an
// entry, a section or a table, or an empty vector's last element).
//
// Each row is also saved in fuzz/regressions/ (NAME, and NAME.expected with
// its phrase), which the sanitized replay of the fuzz target holds to that
// phrase; the saved input must still cross the bound here. To make them
// again from this build's deliverables:
//   SAMPLE_SAVE_REGRESSIONS=fuzz/regressions build/tests/hostile/reader_bounds_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "check_table.h"
#include "decoder.h"
#include "deliverables.h"
#include "elf_image.h"
#include "manifest.h"
#include "read_facts.h"
#include "scratch_folder.h"
#include "test_name.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

const Deliverable& kDyn32 = deliverable(kI386Dynamic);
const Deliverable& kDyn64 = deliverable(kX86_64Dynamic);

const ElfField kMachine = SAMPLE_ELF_FIELD(Ehdr, e_machine);
const ElfField kHeaderSize = SAMPLE_ELF_FIELD(Ehdr, e_ehsize);
const ElfField kEntry = SAMPLE_ELF_FIELD(Ehdr, e_entry);
const ElfField kSegmentTable = SAMPLE_ELF_FIELD(Ehdr, e_phoff);
const ElfField kSegmentEntrySize = SAMPLE_ELF_FIELD(Ehdr, e_phentsize);
const ElfField kSectionCount = SAMPLE_ELF_FIELD(Ehdr, e_shnum);
const ElfField kSectionEntrySize = SAMPLE_ELF_FIELD(Ehdr, e_shentsize);
const ElfField kSegmentType = SAMPLE_ELF_FIELD(Phdr, p_type);
const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
const ElfField kSegmentAddress = SAMPLE_ELF_FIELD(Phdr, p_vaddr);
const ElfField kSegmentFileSize = SAMPLE_ELF_FIELD(Phdr, p_filesz);
const ElfField kSegmentMemorySize = SAMPLE_ELF_FIELD(Phdr, p_memsz);
const ElfField kSectionName = SAMPLE_ELF_FIELD(Shdr, sh_name);
const ElfField kSectionType = SAMPLE_ELF_FIELD(Shdr, sh_type);
const ElfField kSectionFlags = SAMPLE_ELF_FIELD(Shdr, sh_flags);
const ElfField kSectionOffset = SAMPLE_ELF_FIELD(Shdr, sh_offset);
const ElfField kSectionSize = SAMPLE_ELF_FIELD(Shdr, sh_size);
const ElfField kSectionEntries = SAMPLE_ELF_FIELD(Shdr, sh_entsize);
const ElfField kSymbolName = SAMPLE_ELF_FIELD(Sym, st_name);
const ElfField kSymbolSection = SAMPLE_ELF_FIELD(Sym, st_shndx);
const ElfField kSymbolSize = SAMPLE_ELF_FIELD(Sym, st_size);
const ElfField kRelocationOffset = SAMPLE_ELF_FIELD(Rel, r_offset);
const ElfField kRelocationInfo = SAMPLE_ELF_FIELD(Rel, r_info);

// What reading a file comes to, as the fuzz target puts it: the error, or
// every check line followed by the manifest.
std::string outcome(const std::string& path) {
  try {
    groundtruth::Facts facts = groundtruth::read_facts(path, std::nullopt);
    std::string text;
    for (const auto& line : groundtruth::check_all(facts)) text += groundtruth::format_line(line) + "\n";
    return text + groundtruth::manifest_text(facts, "input");
  } catch (const groundtruth::FaultError& e) {
    return "error in the file: " + e.fault().shown_text();
  }
}

// The first FDE, and the CIE it belongs to, in .eh_frame's walk order.
ElfImage::FrameEntry first_fde(const ElfImage& image) {
  for (const auto& e : image.frame_entries())
    if (!e.cie) return e;
  throw std::runtime_error("no FDE in .eh_frame");
}

// Where the first CIE's 'R' byte (its FDEs' pointer encoding) lies. GCC's
// CIEs are version 1, augmentation "zR", alignment factors and the return
// register of one byte each, then an augmentation of one byte: 'R''s.
uint64_t fde_encoding_at(const ElfImage& image) {
  const uint64_t cie = image.frame_entries().front().at;
  const auto& b = image.bytes();
  if (b.at(cie + 8) != 1 || std::string(reinterpret_cast<const char*>(&b[cie + 9]), 3) != std::string("zR\0", 3) ||
      b.at(cie + 15) != 1) {
    throw std::runtime_error("the first CIE is not GCC's version 1 \"zR\" with one byte of augmentation");
  }
  return cie + 16;
}

// A field of the ELF header as the unchanged file has it.
uint64_t header_field(const ElfImage& image, const ElfField& field) {
  const size_t at = image.is_64() ? field.offset64 : field.offset32;
  const size_t size = image.is_64() ? field.size64 : field.size32;
  uint64_t v = 0;
  for (size_t i = 0; i < size; ++i) v |= uint64_t{image.bytes().at(at + i)} << (8 * i);
  return v;
}

// The i386 entry code's call of __libc_start_main: the call before its hlt.
uint64_t start_main_call(const ElfImage& image) {
  groundtruth::Decoder decoder(groundtruth::Arch::i386);
  const uint64_t entry = header_field(image, kEntry);
  const uint64_t at = image.file_offset_of(entry);
  auto code = decoder.decode(std::span(image.bytes()).subspan(at, 96), entry);
  for (size_t i = 0; i + 1 < code.size(); ++i)
    if (code[i].is_call && code[i + 1].op == groundtruth::Opcode::hlt) return code[i].address;
  throw std::runtime_error("no call followed by hlt in the entry code");
}

// The index of the first program header of `type`.
size_t segment_index(const ElfImage& image, uint32_t type) {
  auto all = image.segments();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].p_type == type) return i;
  throw std::runtime_error("no program header of type " + std::to_string(type));
}

unsigned pointer_size(const ElfImage& image) { return image.is_64() ? 8 : 4; }

uint64_t word_at(const ElfImage& image, uint64_t offset, unsigned size) {
  uint64_t v = 0;
  for (unsigned i = 0; i < size; ++i) v |= uint64_t{image.bytes().at(offset + i)} << (8 * i);
  return v;
}

// The index of the load segment whose file bytes hold `address`.
size_t load_segment_of(const ElfImage& image, uint64_t address) {
  auto all = image.segments();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].p_type == PT_LOAD && address >= all[i].p_vaddr && address - all[i].p_vaddr < all[i].p_filesz) return i;
  }
  throw std::runtime_error("no load segment maps address " + std::to_string(address));
}

// PT_DYNAMIC's entries up to its DT_NULL and it: each one's file offset,
// tag and value.
struct DynamicSlot {
  uint64_t at, tag, value;
};

std::vector<DynamicSlot> dynamic_entries(const ElfImage& image) {
  const GElf_Phdr d = image.segments()[segment_index(image, PT_DYNAMIC)];
  const unsigned ps = pointer_size(image);
  std::vector<DynamicSlot> out;
  for (uint64_t at = d.p_offset; at + 2 * ps <= d.p_offset + d.p_filesz; at += 2 * ps) {
    out.push_back({at, word_at(image, at, ps), word_at(image, at + ps, ps)});
    if (out.back().tag == DT_NULL) return out;
  }
  throw std::runtime_error("no DT_NULL in PT_DYNAMIC");
}

DynamicSlot dynamic_entry(const ElfImage& image, uint64_t tag) {
  for (const auto& e : dynamic_entries(image))
    if (e.tag == tag) return e;
  throw std::runtime_error("no dynamic entry of tag " + std::to_string(tag));
}

void set_dynamic_value(ElfImage& image, uint64_t tag, uint64_t value) {
  image.set_word(dynamic_entry(image, tag).at + pointer_size(image), value, pointer_size(image));
}

// An entry put where DT_NULL was; the spare entry after it ends the table.
void append_dynamic(ElfImage& image, uint64_t tag, uint64_t value) {
  const uint64_t at = dynamic_entry(image, DT_NULL).at;
  image.set_word(at, tag, pointer_size(image));
  image.set_word(at + pointer_size(image), value, pointer_size(image));
}

// The file offset of the relocation of the section `table` that names the
// dynamic symbol `symbol`.
uint64_t relocation_of(const ElfImage& image, const std::string& table, const std::string& symbol) {
  const GElf_Shdr rel = image.section(table);
  const GElf_Shdr dynsym = image.section(".dynsym");
  const uint64_t index = (image.symbol_at(".dynsym", symbol) - dynsym.sh_offset) / dynsym.sh_entsize;
  const unsigned ps = pointer_size(image);
  for (uint64_t at = rel.sh_offset; at < rel.sh_offset + rel.sh_size; at += rel.sh_entsize) {
    uint64_t info = word_at(image, at + ps, ps);
    if ((image.is_64() ? ELF64_R_SYM(info) : ELF32_R_SYM(info)) == index) return at;
  }
  throw std::runtime_error("no relocation of " + symbol + " in " + table);
}

// The i386 entry code's call of __libc_start_main retargeted to `code`,
// written into the padding after the file bytes of the load segment that
// holds the entry code; the segment is made to map `mapped` bytes of it.
void call_code_after_segment_end(ElfImage& image, const std::vector<uint8_t>& code, uint64_t mapped) {
  const uint64_t call = start_main_call(image);
  const size_t seg = load_segment_of(image, call);
  const GElf_Phdr p = image.segments()[seg];
  const uint64_t end = p.p_offset + p.p_filesz;
  for (size_t k = 0; k < code.size(); ++k) {
    if (image.bytes().at(end + k) != 0) throw std::runtime_error("no padding after the entry code's load segment");
    image.set_byte(end + k, code[k]);
  }
  image.set_segment(seg, kSegmentFileSize, p.p_filesz + mapped);
  image.set_segment(seg, kSegmentMemorySize, p.p_memsz + mapped);
  image.set_word(image.file_offset_of(call) + 1, p.p_vaddr + p.p_filesz - (call + 5), 4);
}

// `jmp *slot`, as an i386 PLT entry jumps through the GOT slot of
// __libc_start_main.
std::vector<uint8_t> jump_through_start_main_slot(const ElfImage& image) {
  const uint64_t slot = word_at(image, relocation_of(image, ".rel.plt", "__libc_start_main"), 4);
  std::vector<uint8_t> code = {0xff, 0x25};
  for (int k = 0; k < 4; ++k) code.push_back(static_cast<uint8_t>(slot >> (8 * k)));
  return code;
}

// Room for tables larger than a deliverable holds: bytes appended to the
// file and mapped at `address` by a load segment of their own, the
// PT_GNU_STACK header made one (the reader does not hold a segment's
// offset to its address's page, nor needs the stack's header).
struct Tail {
  uint64_t offset;   // in the file, of the first byte
  uint64_t address;  // where the segment maps it
  std::vector<uint8_t> bytes;
  uint64_t mapped;  // how many of them the segment maps
  void set_word(uint64_t at, uint64_t value, unsigned size) {
    for (unsigned i = 0; i < size; ++i) bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
  }
};

// The first program header of `type` made to hold exactly the tail's bytes.
void point_segment_at(ElfImage& image, uint32_t type, const Tail& t) {
  const size_t k = segment_index(image, type);
  image.set_segment(k, kSegmentOffset, t.offset);
  image.set_segment(k, kSegmentAddress, t.address);
  image.set_segment(k, kSegmentFileSize, t.bytes.size());
}

std::function<std::string(const std::string&)> with_tail(const Deliverable& d, uint64_t address, uint64_t size,
                                                         std::function<void(ElfImage&, Tail&)> change) {
  return [=, path = d.path](const std::string& out) {
    ElfImage image(path);
    Tail tail{image.bytes().size(), address, std::vector<uint8_t>(size, 0), size};
    change(image, tail);
    const size_t stack = segment_index(image, PT_GNU_STACK);
    image.set_segment(stack, kSegmentType, PT_LOAD);
    image.set_segment(stack, kSegmentOffset, tail.offset);
    image.set_segment(stack, kSegmentAddress, tail.address);
    image.set_segment(stack, kSegmentFileSize, tail.mapped);
    image.set_segment(stack, kSegmentMemorySize, tail.mapped);
    image.write(out);
    std::ofstream(out, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(tail.bytes.data()), static_cast<std::streamsize>(tail.bytes.size()));
    return out;
  };
}

// An address far from every segment of the i386 deliverables: where their
// tails are mapped, and where nothing is mapped in a file without one.
constexpr uint64_t kTailAddress = 0x10000000;

struct Bound {
  const char* name;   // also the saved input's name in fuzz/regressions/
  const char* where;  // the reader's file, and what it bounds
  std::function<std::string(const std::string& out)> make;  // writes the file to `out`
  std::string holds;  // the outcome must hold this (an error, or a verdict)
};

void PrintTo(const Bound& b, std::ostream* os) { *os << b.name; }

// A copy of `d` changed by `change`, written to `out`.
std::function<std::string(const std::string&)> changed(const Deliverable& d, std::function<void(ElfImage&)> change) {
  return [=, path = d.path](const std::string& out) {
    ElfImage image(path);
    change(image);
    return image.write(out);
  };
}

std::vector<Bound> bounds() {
  return {
      // elf_file.cpp: the file and its header.
      {"bound-empty-file", "elf_file.cpp: a file with no bytes",
       changed(kDyn32, [](ElfImage& i) { i.truncate(0); }), "error in the file: empty file, not an ELF file"},
      {"bound-not-elf", "elf_file.cpp: libelf's kind of the file",
       changed(kDyn32, [](ElfImage& i) { i.set_byte(1, 'X'); }), "error in the file: not an ELF file"},
      {"bound-header-size", "elf_file.cpp: e_ehsize against the class's header",
       changed(kDyn32, [](ElfImage& i) { i.set_header(kHeaderSize, 64); }),
       "error in the file: an ELF header of 64 bytes, not the class's 52"},
      {"bound-program-header-entry-size", "elf_file.cpp: e_phentsize against the class's",
       changed(kDyn32, [](ElfImage& i) { i.set_header(kSegmentEntrySize, 56); }),
       "error in the file: program header entries of 56 bytes, not the class's 32"},
      {"bound-section-header-entry-size", "elf_file.cpp: e_shentsize against the class's",
       changed(kDyn64, [](ElfImage& i) { i.set_header(kSectionEntrySize, 40); }),
       "error in the file: section header entries of 40 bytes, not the class's 64"},
      {"bound-program-header-table-past-end", "elf_file.cpp: the program header table inside the file",
       changed(kDyn32, [](ElfImage& i) { i.set_header(kSegmentTable, i.bytes().size() - 16); }),
       "error in the file: program header table ("},
      {"bound-section-header-table-past-end", "elf_file.cpp: the section header table inside the file",
       changed(kDyn64, [](ElfImage& i) { i.set_header(kSectionCount, 0x7f00); }),
       "error in the file: section header table ("},
      // A segment that no section covers, so that only the segments' own bound sees it.
      {"bound-segment-past-end", "elf_file.cpp: each segment's file bytes inside the file",
       changed(kDyn32,
               [](ElfImage& i) {
                 size_t stack = segment_index(i, PT_GNU_STACK);
                 i.set_segment(stack, kSegmentOffset, 0x100);
                 i.set_segment(stack, kSegmentFileSize, i.bytes().size());
               }),
       "error in the file: segment "},
      // elf_file.cpp: sections and their names.
      {"bound-section-names-unterminated", "elf_file.cpp: the section-name table ends in NUL",
       changed(kDyn32,
               [](ElfImage& i) {
                 GElf_Shdr names = i.section(".shstrtab");
                 i.set_byte(names.sh_offset + names.sh_size - 1, 'A');
               }),
       "error in the file: section-name table does not end in a NUL byte"},
      {"bound-section-name-past-table", "elf_file.cpp: a section's name inside the section-name table",
       changed(kDyn32, [](ElfImage& i) { i.set_section(".comment", kSectionName, 0x7fffff); }),
       "error in the file: bad name of section "},
      // .dynsym, which only libelf's reader reads: no later read of the
      // tool's own would see that it lies past the end.
      {"bound-section-past-end", "elf_file.cpp: each section's bytes inside the file",
       changed(kDyn64, [](ElfImage& i) { i.set_section(".dynsym", kSectionOffset, i.bytes().size() - 8); }),
       "error in the file: section .dynsym ("},
      {"bound-dynamic-entry-size", "elf_file.cpp: a table's entry size, the one libelf reads with",
       changed(kDyn32, [](ElfImage& i) { i.set_section(".dynamic", kSectionEntries, 1); }),
       "error in the file: section .dynamic states entries of 1 bytes, not the 8 of its type"},
      {"bound-string-table-unterminated", "elf_file.cpp: every string table ends in NUL",
       changed(kDyn64,
               [](ElfImage& i) {
                 GElf_Shdr s = i.section(".dynstr");
                 i.set_byte(s.sh_offset + s.sh_size - 1, 'A');
               }),
       "error in the file: string table .dynstr does not end in a NUL byte"},
      // elf_file.cpp: symbols, dynamic entries and relocations.
      {"bound-symbol-name-past-table", "elf_file.cpp: a symbol's name inside its string table",
       changed(kDyn32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "TailCaller"), kSymbolName, 0x7fffff); }),
       "error in the file: bad string reference"},
      {"bound-symbol-section-past-table", "elf_file.cpp: a symbol's section among the sections",
       changed(kDyn32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "main"), kSymbolSection, 0x200); }),
       "error in the file: symbol "},
      // The loader reads DT_NEEDED's name through the load segments: one
      // past them is a fault of the file, which then needs nothing.
      {"bound-needed-name-past-table", "dynamic_tables.cpp: DT_NEEDED's name in a load segment's file bytes",
       changed(kDyn64,
               [](ElfImage& i) {
                 GElf_Shdr dynamic = i.section(".dynamic");
                 for (uint64_t at = dynamic.sh_offset; at < dynamic.sh_offset + dynamic.sh_size; at += 16) {
                   const auto& b = i.bytes();
                   if (b[at] == DT_NEEDED && b[at + 1] == 0) {
                     i.set_word(at + 8, 0x7fffff, 8);
                     return;
                   }
                 }
                 throw std::runtime_error("no DT_NEEDED");
               }),
       "FAIL linking: dynamic: interpreter /lib64/ld-linux-x86-64.so.2, needs nothing; the name of a DT_NEEDED library at"},
      // The first PLT slot's relocation names a symbol past .dynsym: the
      // reader names the slot's PLT entry after no symbol. The loader's
      // reading finds that symbol past the load segments.
      {"bound-relocation-symbol-past-table", "loaded_image.cpp: a relocation's symbol read inside a load segment",
       changed(kDyn64,
               [](ElfImage& i) { i.set_word(i.section(".rela.plt").sh_offset + 8 + 4, 0xffff, 4); }),
       "no C library call TailCallee->printf"},
      // The same through a relocation section, which a file without
      // PT_DYNAMIC is read by (a static file's start-up code applies them).
      {"bound-section-relocation-symbol-past-table", "elf_file.cpp: a relocation's symbol inside its symbol table",
       changed(kDyn32,
               [](ElfImage& i) {
                 i.set(i.section(".rel.plt").sh_offset, kRelocationInfo, ELF32_R_INFO(0xffff, R_386_JMP_SLOT));
                 i.set_segment(segment_index(i, PT_DYNAMIC), kSegmentType, PT_NULL);
               }),
       "no C library call TailCallee->printf"},
      // call_frames.cpp: the entries of .eh_frame.
      {"bound-frame-entry-shorter-than-its-fields", "call_frames.cpp: an FDE's address fields inside the FDE",
       changed(kDyn64, [](ElfImage& i) { i.set_word(first_fde(i).at, 6, 4); }),
       "error in the file: call-frame entry ends inside a field"},
      {"bound-frame-pointer-format", "call_frames.cpp: the pointer encodings it reads (value format)",
       changed(kDyn64, [](ElfImage& i) { i.set_byte(fde_encoding_at(i), 0x15); }),
       "error in the file: call-frame entry uses pointer encoding 21, which is not read here"},
      {"bound-frame-pointer-application", "call_frames.cpp: the pointer encodings it reads (application)",
       changed(kDyn64, [](ElfImage& i) { i.set_byte(fde_encoding_at(i), 0x3b); }),
       "error in the file: call-frame entry uses pointer encoding 59, which is not read here"},
      {"bound-frame-entry-past-section", "call_frames.cpp: libdw's walk of .eh_frame",
       changed(kDyn64, [](ElfImage& i) { i.set_word(first_fde(i).at, 0x7ffffff0, 4); }),
       "error in the file: bad .eh_frame entry at offset"},
      {"bound-frame-entry-without-cie", "call_frames.cpp: an FDE's CIE among the CIEs read",
       changed(kDyn64, [](ElfImage& i) { i.set_word(first_fde(i).at + 4, 4, 4); }), "has no CIE"},
      {"bound-frame-range-wraps", "call_frames.cpp: an FDE's range inside the address space",
       changed(kDyn64, [](ElfImage& i) { i.set_word(first_fde(i).start_at + 4, 0xffffffff, 4); }),
       "runs past the end of the address space"},
      // .eh_frame_hdr's table, which libdw's lookup uses, with the first
      // two entries' FDEs swapped: each range is held against libdw's.
      {"bound-frame-range-against-libdw", "call_frames.cpp: each FDE's range as libdw looks it up",
       changed(kDyn64,
               [](ElfImage& i) {
                 uint64_t table = i.section(".eh_frame_hdr").sh_offset + 12;
                 const auto& b = i.bytes();
                 uint32_t first = 0, second = 0;
                 for (int k = 0; k < 4; ++k) {
                   first |= uint32_t{b[table + 4 + k]} << (8 * k);
                   second |= uint32_t{b[table + 12 + k]} << (8 * k);
                 }
                 i.set_word(table + 4, second, 4);
                 i.set_word(table + 12, first, 4);
               }),
       "is not the one an unwinder's lookup (through .eh_frame_hdr's search table, where there is one) finds at"},
      // entry_code.cpp: the entry code is decoded only from code, up to its
      // section's end; i386's hand-over reads what was pushed, if anything.
      {"bound-entry-code-not-executable", "entry_code.cpp: the entry code only in executable code",
       changed(kDyn64,
               [](ElfImage& i) {
                 i.set_section(".text", kSectionFlags, i.section(".text").sh_flags & ~uint64_t{SHF_EXECINSTR});
               }),
       "the entry code hands no main to the C library"},
      {"bound-entry-code-at-section-end", "entry_code.cpp: the entry code up to its section's end",
       changed(kDyn64, [](ElfImage& i) { i.set_header(kEntry, i.section(".fini").sh_addr); }),
       "the entry code hands no main to the C library"},
      {"bound-entry-code-pushes-nothing", "entry_code.cpp: i386's hand-over of what was pushed",
       changed(kDyn32, [](ElfImage& i) { i.set_header(kEntry, start_main_call(i)); }), "ok   symbols: 12 functions"},
      // plt.cpp: a .plt larger than one decoded piece (the file grown with
      // zeros to hold it).
      {"bound-plt-larger-than-decoded", "plt.cpp: .plt no larger than one decoded piece",
       [](const std::string& out) {
         ElfImage image(kDyn32.path);
         const GElf_Shdr plt = image.section(".plt");
         const uint64_t size = groundtruth::kMaxDecodedBytes + 16;
         image.set_section(".plt", kSectionSize, size);
         image.write(out);
         fs::resize_file(out, std::max<uint64_t>(image.bytes().size(), plt.sh_offset + size));
         return out;
       },
       "error in the file: section .plt has 65552 bytes, more than the 65536 decoded in one piece"},
      // file_structure.cpp: code for another processor is not decoded.
      {"bound-machine-not-x86", "file_structure.cpp: the processor, x86",
       changed(kDyn32, [](ElfImage& i) { i.set_header(kMachine, EM_ARM); }),
       "error in the file: ELF for machine 40, not x86"},
      // toolchain.cpp: a linker's version note is read only when its name is
      // "GNU" in 4 bytes; here the build-id note made of that type, its
      // name's size 3.
      {"bound-linker-note-name", "toolchain.cpp: a linker note's name and size",
       changed(kDyn64,
               [](ElfImage& i) {
                 uint64_t note = i.section(".note.gnu.build-id").sh_offset;
                 i.set_word(note, 3, 4);
                 i.set_word(note + 8, 4, 4);
               }),
       "the file records no assembler or linker version"},

      // loader_view.cpp: PT_INTERP as the kernel takes it, 2 to 4096 bytes,
      // and the path read from no more than those 4096.
      {"bound-interpreter-too-short", "loader_view.cpp: PT_INTERP of at least 2 bytes",
       changed(kDyn32, [](ElfImage& i) { i.set_segment(segment_index(i, PT_INTERP), kSegmentFileSize, 1); }),
       "PT_INTERP's 1 bytes are not 2 to 4096: the kernel refuses to run the file"},
      // A path of 4096 A's and a B: only the A's are read.
      {"bound-interpreter-too-long", "loader_view.cpp: PT_INTERP of at most 4096 bytes, and the path read from those",
       with_tail(kDyn32, kTailAddress, 4097,
                 [](ElfImage& i, Tail& t) {
                   std::fill(t.bytes.begin(), t.bytes.end(), 'A');
                   t.bytes.back() = 'B';
                   point_segment_at(i, PT_INTERP, t);
                 }),
       "A, needs libc.so.6; PT_INTERP's 4097 bytes are not 2 to 4096: the kernel refuses to run the file"},
      // loader_view.cpp: a PLT entry the entry code calls is decoded from at
      // most 16 bytes, all inside its load segment. Here the jump through
      // __libc_start_main's slot starts 2 bytes before the segment's end, or
      // after four endbr32 that fill the 16.
      {"bound-plt-entry-unmapped", "loader_view.cpp: a PLT entry at an address a load segment maps",
       changed(kDyn32,
               [](ElfImage& i) {
                 const uint64_t call = start_main_call(i);
                 i.set_word(i.file_offset_of(call) + 1, kTailAddress - (call + 5), 4);
               }),
       "reaches 0x10000000, which no relocation names"},
      {"bound-plt-entry-past-segment", "loader_view.cpp: a PLT entry inside its load segment's file bytes",
       changed(kDyn32, [](ElfImage& i) { call_code_after_segment_end(i, jump_through_start_main_slot(i), 2); }),
       "which no relocation names"},
      {"bound-plt-entry-bytes", "loader_view.cpp: a PLT entry of at most 16 bytes",
       changed(kDyn32,
               [](ElfImage& i) {
                 std::vector<uint8_t> code;
                 for (int k = 0; k < 4; ++k) code.insert(code.end(), {0xf3, 0x0f, 0x1e, 0xfb});
                 auto jump = jump_through_start_main_slot(i);
                 code.insert(code.end(), jump.begin(), jump.end());
                 call_code_after_segment_end(i, code, code.size());
               }),
       "which no relocation names"},

      // loaded_image.cpp: what the loader reads at an address lies in a load
      // segment's file bytes, all of it; a string ends in NUL within them and
      // within 4096 bytes.
      {"bound-loaded-read-past-segment", "loaded_image.cpp: a read at an address ends inside its load segment",
       changed(kDyn32,
               [](ElfImage& i) {
                 const GElf_Phdr seg = i.segments()[load_segment_of(i, dynamic_entry(i, DT_JMPREL).value)];
                 set_dynamic_value(i, DT_JMPREL, seg.p_vaddr + seg.p_filesz - 4);
                 set_dynamic_value(i, DT_PLTRELSZ, 8);
               }),
       "relocation 0 of DT_JMPREL (8 bytes at "},
      {"bound-loaded-read-unmapped", "loaded_image.cpp: a read at an address no load segment maps",
       changed(kDyn32,
               [](ElfImage& i) {
                 const uint64_t at = i.section(".gnu.version_r").sh_offset;
                 uint64_t aux = at + word_at(i, at + 8, 4);  // vn_aux
                 while (word_at(i, aux + 12, 4) != 0) aux += word_at(i, aux + 12, 4);
                 i.set_word(aux + 12, 0x40000000, 4);  // vna_next of the last
               }),
       "a vernaux entry of libc.so.6 (16 bytes at "},
      {"bound-loaded-string-unmapped", "loaded_image.cpp: a string at an address no load segment maps",
       changed(kDyn32,
               [](ElfImage& i) { set_dynamic_value(i, DT_NEEDED, kTailAddress - dynamic_entry(i, DT_STRTAB).value); }),
       "the name of a DT_NEEDED library at 0x10000000 is not in the file bytes of a load segment"},
      // A load segment whose file bytes run past the top of the address
      // space maps nothing below its start: not address 4, whose string
      // "AAA" the segment's last bytes would be if they wrapped round.
      {"bound-loaded-address-below-segment", "elf_file.cpp: an address below a load segment's start is not in it",
       with_tail(kDyn64, ~uint64_t{0} - 7, 16,
                 [](ElfImage& i, Tail& t) {
                   std::fill(t.bytes.begin(), t.bytes.end() - 1, 'A');
                   set_dynamic_value(i, DT_NEEDED, 4 - dynamic_entry(i, DT_STRTAB).value);
                 }),
       "the name of a DT_NEEDED library at 0x4 is not in the file bytes of a load segment"},
      {"bound-loaded-string-past-segment", "loaded_image.cpp: a string's NUL inside its load segment's file bytes",
       with_tail(kDyn32, kTailAddress, 4,
                 [](ElfImage& i, Tail& t) {
                   t.bytes = {'A', 'A', 'A', 0};
                   t.mapped = 3;
                   set_dynamic_value(i, DT_NEEDED, t.address - dynamic_entry(i, DT_STRTAB).value);
                 }),
       "has no NUL within 3 bytes"},
      {"bound-loaded-string-length", "loaded_image.cpp: a string of at most 4096 bytes",
       with_tail(kDyn32, kTailAddress, 4098,
                 [](ElfImage& i, Tail& t) {
                   std::fill(t.bytes.begin(), t.bytes.end() - 1, 'A');
                   set_dynamic_value(i, DT_NEEDED, t.address - dynamic_entry(i, DT_STRTAB).value);
                 }),
       "has no NUL within 4096 bytes"},

      // dynamic_tables.cpp: PT_DYNAMIC walked to DT_NULL, inside a load
      // segment and PT_DYNAMIC's own size, and no further than 4096 entries.
      {"bound-dynamic-unmapped", "dynamic_tables.cpp: PT_DYNAMIC in a load segment's file bytes",
       changed(kDyn32, [](ElfImage& i) { i.set_segment(segment_index(i, PT_DYNAMIC), kSegmentAddress, 0x10); }),
       "PT_DYNAMIC at 0x10 is not in the file bytes of a load segment"},
      // The load segment cut short just before DT_NULL.
      {"bound-dynamic-past-segment", "dynamic_tables.cpp: the walk to DT_NULL inside its load segment",
       changed(kDyn32,
               [](ElfImage& i) {
                 const uint64_t null = dynamic_entries(i).back().at;
                 const size_t seg = load_segment_of(i, i.segments()[segment_index(i, PT_DYNAMIC)].p_vaddr);
                 i.set_segment(seg, kSegmentFileSize, null - i.segments()[seg].p_offset);
               }),
       "entries its load segment maps: the loader reads on past them"},
      // 4097 entries of tag 0x41414141 and no DT_NULL.
      {"bound-dynamic-entries", "dynamic_tables.cpp: at most 4096 dynamic entries",
       with_tail(kDyn32, kTailAddress, 4097 * 8,
                 [](ElfImage& i, Tail& t) {
                   std::fill(t.bytes.begin(), t.bytes.end(), 'A');
                   point_segment_at(i, PT_DYNAMIC, t);
                 }),
       "holds no DT_NULL in the 4096 entries this tool reads: the loader reads on past them"},
      {"bound-dynamic-segment-size", "dynamic_tables.cpp: DT_NULL inside PT_DYNAMIC's size",
       changed(kDyn32,
               [](ElfImage& i) {
                 i.set_segment(segment_index(i, PT_DYNAMIC), kSegmentFileSize, (dynamic_entries(i).size() - 1) * 8);
               }),
       "bytes end before the DT_NULL the loader reads up to"},
      // dynamic_tables.cpp: a string inside DT_STRSZ, its start and its NUL.
      {"bound-string-start-past-size", "dynamic_tables.cpp: a string's start inside DT_STRSZ",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_STRSZ, 1); }),
       "of DT_STRTAB lies past its DT_STRSZ of 1 bytes"},
      // DT_STRSZ ends just before libc.so.6's NUL.
      {"bound-string-end-past-size", "dynamic_tables.cpp: a string's NUL inside DT_STRSZ",
       changed(kDyn32,
               [](ElfImage& i) {
                 set_dynamic_value(i, DT_STRSZ, dynamic_entry(i, DT_NEEDED).value + std::strlen("libc.so.6"));
               }),
       "the name of a DT_NEEDED library (libc.so.6) at offset "},
      // dynamic_tables.cpp: relocation tables of whole entries of the
      // loader's size, at most 65536 of them.
      {"bound-relocation-entry-size", "dynamic_tables.cpp: DT_RELENT the entry size the loader reads",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_RELENT, 12); }),
       "DT_REL states entries of 12 bytes, not the 8 the loader reads"},
      {"bound-relocation-whole-entries", "dynamic_tables.cpp: DT_RELSZ a whole number of entries",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_RELSZ, 12); }),
       "DT_REL's size 12 is no whole number of 8-byte entries"},
      {"bound-relocation-count", "dynamic_tables.cpp: at most 65536 relocations in a table",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_PLTRELSZ, (uint64_t{1} << 16) * 8 + 8); }),
       "error in the file: DT_JMPREL has 65537 relocations, more than the 65536 this tool reads"},
      // DT_RELR: at most 65536 entries, and at most 65536 words relocated,
      // which its bitmaps (31 words each on i386) reach with fewer entries.
      {"bound-relr-entries", "dynamic_tables.cpp: at most 65536 DT_RELR entries",
       changed(kDyn32,
               [](ElfImage& i) {
                 append_dynamic(i, DT_RELR, dynamic_entry(i, DT_STRTAB).value);
                 append_dynamic(i, DT_RELRSZ, ((uint64_t{1} << 16) + 1) * 4);
               }),
       "error in the file: DT_RELR has 65537 entries, more than the 65536 this tool reads"},
      {"bound-relr-words", "dynamic_tables.cpp: at most 65536 words relocated through DT_RELR",
       with_tail(kDyn32, kTailAddress, 4 * 2118,
                 [](ElfImage& i, Tail& t) {
                   t.set_word(0, kTailAddress, 4);
                   for (uint64_t k = 1; k < 2118; ++k) t.set_word(4 * k, 0xffffffff, 4);
                   append_dynamic(i, DT_RELR, kTailAddress);
                   append_dynamic(i, DT_RELRSZ, 4 * 2118);
                 }),
       "error in the file: DT_RELR relocates more than the 65536 words this tool reads"},
      // 1 verneed entry and 1024 vernaux entries chained after it.
      {"bound-version-entries", "dynamic_tables.cpp: at most 1024 entries along vn_next and vna_next",
       with_tail(kDyn32, kTailAddress, 16 + 1024 * 16,
                 [](ElfImage& i, Tail& t) {
                   const uint64_t need = i.section(".gnu.version_r").sh_offset;
                   const uint64_t aux = need + word_at(i, need + 8, 4);
                   t.set_word(0, 1, 2);                          // vn_version
                   t.set_word(2, 1024, 2);                       // vn_cnt
                   t.set_word(4, word_at(i, need + 4, 4), 4);    // vn_file
                   t.set_word(8, 16, 4);                         // vn_aux
                   for (uint64_t k = 0; k < 1024; ++k) {
                     const uint64_t at = 16 + 16 * k;
                     for (uint64_t b = 0; b < 12; ++b) t.bytes[at + b] = i.bytes()[aux + b];
                     t.set_word(at + 12, k + 1 < 1024 ? 16 : 0, 4);  // vna_next
                   }
                   set_dynamic_value(i, DT_VERNEED, t.address);
                 }),
       "the version needs of DT_VERNEED run on past 1024 entries"},

      // section_agreement.cpp: the loader's reading bounded by what the
      // section headers hold: DT_NULL inside .dynamic's size, each symbol a
      // relocation names inside .dynsym, and symbols of the loader's size.
      {"bound-dynamic-section-size", "section_agreement.cpp: DT_NULL inside the .dynamic section's size",
       changed(kDyn32,
               [](ElfImage& i) { i.set_section(".dynamic", kSectionSize, (dynamic_entries(i).size() - 1) * 8); }),
       "the .dynamic section header ends after "},
      // The weak __gmon_start__ relocation made to name the symbol one past .dynsym's.
      {"bound-relocation-symbol-past-dynsym", "section_agreement.cpp: a relocation's symbol inside .dynsym's count",
       changed(kDyn32,
               [](ElfImage& i) {
                 const GElf_Shdr dynsym = i.section(".dynsym");
                 i.set(relocation_of(i, ".rel.dyn", "__gmon_start__"), kRelocationInfo,
                       ELF32_R_INFO(dynsym.sh_size / dynsym.sh_entsize, R_386_GLOB_DAT));
               }),
       "symbols, but a relocation names symbol "},
      // A .dynsym of no type that states an entry size: no count is taken from it.
      {"bound-dynsym-without-entry-size", "section_agreement.cpp: .dynsym's count only from an entry size",
       changed(kDyn32,
               [](ElfImage& i) {
                 i.set_section(".dynsym", kSectionType, SHT_PROGBITS);
                 i.set_section(".dynsym", kSectionEntries, 0);
               }),
       "the .dynsym section header's undefined symbols are , the loader's relocations name"},
      {"bound-dynamic-symbol-size", "section_agreement.cpp: DT_SYMENT the size of a symbol",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_SYMENT, 24); }),
       "DT_SYMENT 24, not the 16 bytes of a symbol"},

      // start_up.cpp: start-up arrays of whole entries, at most 4096 read.
      {"bound-start-up-whole-entries", "start_up.cpp: DT_INIT_ARRAYSZ a whole number of entries",
       changed(kDyn32, [](ElfImage& i) { set_dynamic_value(i, DT_INIT_ARRAYSZ, 6); }),
       "DT_INIT_ARRAY's 6 bytes are no whole number of 4-byte entries"},
      // 4097 entries, the last two TailCaller: the 4096th is read, not the 4097th.
      {"bound-start-up-entries", "start_up.cpp: at most 4096 entries of a start-up array",
       with_tail(kDyn32, kTailAddress, 4097 * 4,
                 [](ElfImage& i, Tail& t) {
                   const uint64_t tail_caller = i.symbol(".symtab", "TailCaller").st_value;
                   t.set_word(4095 * 4, tail_caller, 4);
                   t.set_word(4096 * 4, tail_caller, 4);
                   set_dynamic_value(i, DT_INIT_ARRAY, t.address);
                   set_dynamic_value(i, DT_INIT_ARRAYSZ, t.bytes.size());
                 }),
       "DT_INIT_ARRAY[4095] points at TailCaller; DT_INIT_ARRAY has 4097 entries, more than the 4096 this tool reads"},
      // The symbols that bound .init_array in a static file, __init_array_end
      // before __init_array_start: two of crtstuff's local symbols renamed so,
      // and PT_DYNAMIC made PT_NULL so that the file is read as static.
      {"bound-start-up-range-reversed", "start_up.cpp: a start-up range's end not before its start",
       changed(kDyn32,
               [](ElfImage& i) {
                 const GElf_Shdr names = i.section(".strtab");
                 auto rename = [&](const char* was, const std::string& now) {
                   const uint64_t at = names.sh_offset + i.symbol(".symtab", was).st_name;
                   for (size_t k = 0; k <= now.size(); ++k) i.set_byte(at + k, k < now.size() ? now[k] : 0);
                 };
                 // At .fini_array and .init_array, which follows it.
                 rename("__do_global_dtors_aux_fini_array_entry", "__init_array_start");
                 rename("__frame_dummy_init_array_entry", "__init_array_end");
                 i.set_segment(segment_index(i, PT_DYNAMIC), kSegmentType, PT_NULL);
               }),
       "__init_array_end lies before __init_array_start"},
      // start_up.cpp: the relocations that rewrite a start-up entry, found by
      // the address they write from: up to 16 bytes before it (here 2, the
      // entry at address 4), and a copy of any size from further.
      {"bound-start-up-relocation-from-below", "start_up.cpp: relocations that write a slot from up to 16 bytes before",
       with_tail(kDyn32, 0, 16,
                 [](ElfImage& i, Tail& t) {
                   set_dynamic_value(i, DT_INIT_ARRAY, t.address + 4);
                   set_dynamic_value(i, DT_INIT_ARRAYSZ, 4);
                   i.set(relocation_of(i, ".rel.dyn", "__gmon_start__"), kRelocationOffset, t.address + 2);
                 }),
       "DT_INIT_ARRAY[0] at 0x4 is rewritten at load time by a R_386_GLOB_DAT relocation for __gmon_start__"},
      {"bound-start-up-relocation-copy", "start_up.cpp: copy relocations that write a slot from further before",
       changed(kDyn32,
               [](ElfImage& i) {
                 const uint64_t rel = relocation_of(i, ".rel.dyn", "__gmon_start__");
                 const uint64_t info = word_at(i, rel + 4, 4);
                 i.set(rel, kRelocationOffset, dynamic_entry(i, DT_INIT_ARRAY).value - 20);
                 i.set(rel, kRelocationInfo, ELF32_R_INFO(ELF32_R_SYM(info), R_386_COPY));
                 i.set(i.symbol_at(".dynsym", "__gmon_start__"), kSymbolSize, 32);
               }),
       "is rewritten at load time by a R_386_COPY relocation for __gmon_start__"},
  };
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ReaderBound : public testing::TestWithParam<Bound> {};

TEST_P(ReaderBound, WrongFileStopsAtTheBound) {
  const Bound& b = GetParam();
  const std::string file = b.make(process_scratch().path(b.name));
  const std::string got = outcome(file);
  EXPECT_NE(got.find(b.holds), std::string::npos) << b.where << ": " << got.substr(0, 2000);
  if (const char* dir = std::getenv("SAMPLE_SAVE_REGRESSIONS")) {
    fs::copy_file(file, fs::path(dir) / b.name, fs::copy_options::overwrite_existing);
    std::ofstream(fs::path(dir) / (std::string(b.name) + ".expected")) << b.holds << "\n";
  }
}

// The saved input still crosses the bound, and says so to the replay.
TEST_P(ReaderBound, SavedRegressionInputCrossesIt) {
  const Bound& b = GetParam();
  const fs::path saved = fs::path(FUZZ_REGRESSIONS_DIR) / b.name;
  ASSERT_TRUE(fs::exists(saved)) << saved << " is missing";
  EXPECT_EQ(contents(saved.string() + ".expected"), b.holds + "\n");
  const std::string got = outcome(saved.string());
  EXPECT_NE(got.find(b.holds), std::string::npos) << b.where << ": " << got.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderBound, testing::ValuesIn(bounds()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
