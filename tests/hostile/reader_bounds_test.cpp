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
const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
const ElfField kSegmentFileSize = SAMPLE_ELF_FIELD(Phdr, p_filesz);
const ElfField kSectionName = SAMPLE_ELF_FIELD(Shdr, sh_name);
const ElfField kSectionFlags = SAMPLE_ELF_FIELD(Shdr, sh_flags);
const ElfField kSectionOffset = SAMPLE_ELF_FIELD(Shdr, sh_offset);
const ElfField kSectionSize = SAMPLE_ELF_FIELD(Shdr, sh_size);
const ElfField kSectionEntries = SAMPLE_ELF_FIELD(Shdr, sh_entsize);
const ElfField kSymbolName = SAMPLE_ELF_FIELD(Sym, st_name);
const ElfField kSymbolSection = SAMPLE_ELF_FIELD(Sym, st_shndx);

// What reading a file comes to, as the fuzz target puts it: the error, or
// every check line followed by the manifest.
std::string outcome(const std::string& path) {
  try {
    groundtruth::Facts facts = groundtruth::read_facts(path, std::nullopt);
    std::string text;
    for (const auto& line : groundtruth::check_all(facts)) text += groundtruth::format_line(line) + "\n";
    return text + groundtruth::manifest_text(facts, "input");
  } catch (const groundtruth::FileError& e) {
    return "error in the file: " + e.problem();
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
      // reader names the slot's PLT entry after no symbol.
      {"bound-relocation-symbol-past-table", "elf_file.cpp: a relocation's symbol inside its symbol table",
       changed(kDyn64,
               [](ElfImage& i) { i.set_word(i.section(".rela.plt").sh_offset + 8 + 4, 0xffff, 4); }),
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
       "disagrees with libdw's lookup"},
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
