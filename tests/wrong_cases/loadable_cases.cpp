// Every way that `loadable` must fail: no build setting breaks it alone, so
// its cases are edited copies of the deliverables, which the loader would
// run other bytes than .text's from, or refuse; whose switch's table the
// section headers show elsewhere than it is loaded; and whose relocations,
// segments and start-up tables write into, or leave writable, the program's
// code, number or the switch's table.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_edits.h"
#include "loader_edits.h"
#include "property_tables.h"

namespace sample_test {
namespace {

// The index of the first program header of `type` whose flags hold `flags`.
size_t segment_index(const ElfImage& image, uint32_t type, uint32_t flags) {
  auto all = image.segments();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].p_type == type && (all[i].p_flags & flags) == flags) return i;
  }
  throw std::runtime_error("no such program header");
}

// .rodata read from a copy while the loaded switch table, and all else in
// .rodata, is overwritten with int3 bytes.
void run_other_rodata_than_its_header_shows(ElfImage& image) {
  GElf_Shdr s = point_header_at_copy(image, ".rodata");
  for (uint64_t i = 0; i < s.sh_size; ++i) image.set_byte(s.sh_offset + i, 0xcc);
}

// DT_DEBUG, which only debuggers read, made DT_TEXTREL.
void mark_text_relocations(ElfImage& image) { set_dynamic(image, dynamic_index(image, DT_DEBUG), DT_TEXTREL, 0); }

// The address of entry `k` of the switch's table, as the unchanged deliverable has it.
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

}  // namespace

std::vector<WrongCase> loadable_cases() {
  return {
      // The loader would run other bytes than .text's, or refuse the file.
      {"CodeSegmentMapsAnotherPage", "loadable",
       FileEdit{wrong(kDyn32,
                      [](ElfImage& i) {
                        size_t x = segment_index(i, PT_LOAD, PF_X);
                        i.set_segment(x, kSegmentOffset, i.segments()[x].p_offset + 0x1000);
                      })},
       R"line(FAIL loadable: the load segment at 0x8049000 maps file offset 0x2070 to .text's address 0x8049070, but .text's bytes are at file offset 0x1070; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2000 to .init's address 0x8049000, but .init's bytes are at file offset 0x1000; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2020 to .plt's address 0x8049020, but .plt's bytes are at file offset 0x1020; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2574 to .fini's address 0x8049574, but .fini's bytes are at file offset 0x1574; )line"
       R"line(at 0x8049180, in main, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2180, not the byte of file offset 0x1180 that .text holds there; )line"
       R"line(at 0x8049280, in SwitchStatement, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2280, not the byte of file offset 0x1280 that .text holds there; )line"
       R"line(at 0x80492f0, in VariableNumberArgs, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x22f0, not the byte of file offset 0x12f0 that .text holds there; )line"
       R"line(at 0x8049350, in NonReturnCall1, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2350, not the byte of file offset 0x1350 that .text holds there; )line"
       R"line(at 0x8049380, in NonReturnCall2, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2380, not the byte of file offset 0x1380 that .text holds there; )line"
       R"line(at 0x80493b0, in NonReturnCallTestHard, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x23b0, not the byte of file offset 0x13b0 that .text holds there; )line"
       R"line(at 0x8049400, in NonReturnCallTestEasy, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2400, not the byte of file offset 0x1400 that .text holds there; )line"
       R"line(at 0x8049430, in TailCallHardCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2430, not the byte of file offset 0x1430 that .text holds there; )line"
       R"line(at 0x8049490, in TailCallHardCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2490, not the byte of file offset 0x1490 that .text holds there; )line"
       R"line(at 0x80494c0, in TailCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x24c0, not the byte of file offset 0x14c0 that .text holds there; )line"
       R"line(at 0x80494f0, in TailCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x24f0, not the byte of file offset 0x14f0 that .text holds there; )line"
       R"line(at 0x8049520, in DataInText, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2520, not the byte of file offset 0x1520 that .text holds there; )line"
       R"line(at 0x8049560, in number, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2560, not the byte of file offset 0x1560 that .text holds there)line"},
      {"TwoLoadSegmentsAtOneAddress", "loadable",
       FileEdit{wrong(kStatic32,
                      [](ElfImage& i) {
                        size_t x = segment_index(i, PT_LOAD, PF_X);
                        size_t w = segment_index(i, PT_LOAD, PF_W);
                        i.set_segment(w, kSegmentAddress, i.segments()[x].p_vaddr);
                        i.set_segment(w, kSegmentPhysicalAddress, i.segments()[x].p_paddr);
                      })},
       R"line(FAIL loadable: the load segment at 0x8049000, which holds .text, is not executable; )line"
       R"line(the load segment at 0x8049000 maps file offset 0xbfc8c to .text's address 0x80490a0, but .text's bytes are at file offset 0x10a0; )line"
       R"line(.text at 0x80490a0-0x80d2150 runs past the 0x36cc file bytes of the load segment at 0x8049000; )line"
       R"line(at 0x8049730, in main, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc031c, not the byte of file offset 0x1730 that .text holds there; )line"
       R"line(at 0x8049830, in SwitchStatement, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc041c, not the byte of file offset 0x1830 that .text holds there; )line"
       R"line(at 0x80498a0, in VariableNumberArgs, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc048c, not the byte of file offset 0x18a0 that .text holds there; )line"
       R"line(at 0x8049900, in NonReturnCall1, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc04ec, not the byte of file offset 0x1900 that .text holds there; )line"
       R"line(at 0x8049930, in NonReturnCall2, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc051c, not the byte of file offset 0x1930 that .text holds there; )line"
       R"line(at 0x8049960, in NonReturnCallTestHard, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc054c, not the byte of file offset 0x1960 that .text holds there; )line"
       R"line(at 0x80499b0, in NonReturnCallTestEasy, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc059c, not the byte of file offset 0x19b0 that .text holds there; )line"
       R"line(at 0x80499e0, in TailCallHardCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc05cc, not the byte of file offset 0x19e0 that .text holds there; )line"
       R"line(at 0x8049a40, in TailCallHardCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc062c, not the byte of file offset 0x1a40 that .text holds there; )line"
       R"line(at 0x8049a70, in TailCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc065c, not the byte of file offset 0x1a70 that .text holds there; )line"
       R"line(at 0x8049aa0, in TailCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc068c, not the byte of file offset 0x1aa0 that .text holds there; )line"
       R"line(at 0x8049ad0, in DataInText, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc06bc, not the byte of file offset 0x1ad0 that .text holds there; )line"
       R"line(at 0x8049b10, in number, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc06fc, not the byte of file offset 0x1b10 that .text holds there; )line"
       R"line(the load segment at 0x8049000 maps file offset 0xbfbec, at another place in its page than its address: the kernel refuses to map it; )line"
       R"line(the load segments at 0x8049000-0x80d2d04 and 0x8049000-0x804f4c4 overlap in memory)line"},
      {"TextSectionInactive", "loadable", FileEdit{wrong(kDyn32, make_text_inactive)},
       R"line(FAIL loadable: .text is neither SHT_PROGBITS nor SHT_NOBITS)line"},
      // The switch's table read through a header that points at a copy.
      {"RodataHeaderAtCopy", "loadable", FileEdit{wrong_under_its_name(kDyn32, run_other_rodata_than_its_header_shows)},
       R"line(FAIL loadable: the load segment at 0x804a000 maps file offset 0x2000 to .rodata's address 0x804a000, but .rodata's bytes are at file offset 0x350; )line"
       R"line(at 0x804a010, in the switch's table, the load segment at 0x804a000, which the kernel maps there last, leaves the byte of file offset 0x2010, not the byte of file offset 0x360 that .rodata holds there)line"},
      {"RodataHeaderAtCopyX86_64", "loadable",
       FileEdit{wrong_under_its_name(kDyn64, run_other_rodata_than_its_header_shows)},
       R"line(FAIL loadable: the load segment at 0x402000 maps file offset 0x2000 to .rodata's address 0x402000, but .rodata's bytes are at file offset 0x570; )line"
       R"line(at 0x402010, in the switch's table, the load segment at 0x402000, which the kernel maps there last, leaves the byte of file offset 0x2010, not the byte of file offset 0x580 that .rodata holds there)line"},
      // Relocations that write into the program's code.
      {"RelocationWritesMainWithTextrel", "loadable",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       relocate_at(i, program_address(kDyn32, "main"));
                                       mark_text_relocations(i);
                                     })},
       R"line(FAIL loadable: DT_TEXTREL: the loader makes the code writable to relocate it; )line"
       R"line(the DT_REL relocation at 0x8049180 (R_386_GLOB_DAT for __gmon_start__) writes 4 bytes into main)line"},
      {"RelocationWritesMainWithTextrelX86_64", "loadable",
       FileEdit{wrong_under_its_name(kDyn64,
                                     [](ElfImage& i) {
                                       relocate_at(i, program_address(kDyn64, "main"));
                                       mark_text_relocations(i);
                                     })},
       R"line(FAIL loadable: DT_TEXTREL: the loader makes the code writable to relocate it; )line"
       R"line(the DT_RELA relocation at 0x401150 (R_X86_64_GLOB_DAT for __gmon_start__) writes 8 bytes into main)line"},
      {"TextrelAlone", "loadable", FileEdit{wrong_under_its_name(kDyn32, mark_text_relocations)},
       R"line(FAIL loadable: DT_TEXTREL: the loader makes the code writable to relocate it)line"},
      {"RelocationWritesNumber", "loadable",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { relocate_at(i, program_address(kDyn64, "number")); })},
       R"line(FAIL loadable: the DT_RELA relocation at 0x4014e0 (R_X86_64_GLOB_DAT for __gmon_start__) writes 8 bytes into number)line"},
      // Nothing the loader writes, of any kind, lands in the switch's table,
      // and its page stays read-only as the kernel leaves it.
      {"RelocationWritesSwitchTableEntry", "loadable",
       FileEdit{wrong_under_its_name(kDyn64,
                                     [](ElfImage& i) {
                                       relocate_word_at(i, switch_table_entry(kDyn64, 7));
                                       make_writable(i, switch_table_entry(kDyn64, 7));
                                     })},
       R"line(FAIL loadable: the DT_RELA relocation at 0x402048 (R_X86_64_64 for __gmon_start__) writes 8 bytes into the switch's table; )line"
       R"line(the page at 0x402000, which holds the switch's table, is left writable by the load segment at 0x402000, which the kernel maps there last)line"},
      {"SwitchTableSegmentWritable", "loadable",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { make_writable(i, switch_table_entry(kDyn64, 0)); })},
       R"line(FAIL loadable: the page at 0x402000, which holds the switch's table, is left writable by the load segment at 0x402000, which the kernel maps there last)line"},
      {"SegmentOffsetOffItsPage", "loadable",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       const auto all = i.segments();
                                       for (size_t k = 0; k < all.size(); ++k)
                                         if (all[k].p_type == PT_LOAD && (all[k].p_flags & PF_W))
                                           i.set_segment(k, kSegmentOffset, all[k].p_offset + 4);
                                     })},
       R"line(FAIL loadable: the load segment at 0x804bf00 maps file offset 0x2f04 to .init_array's address 0x804bf00, but .init_array's bytes are at file offset 0x2f00; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x2f08 to .fini_array's address 0x804bf04, but .fini_array's bytes are at file offset 0x2f04; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x2f0c to .dynamic's address 0x804bf08, but .dynamic's bytes are at file offset 0x2f08; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x2ff4 to .got's address 0x804bff0, but .got's bytes are at file offset 0x2ff0; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x2ff8 to .got.plt's address 0x804bff4, but .got.plt's bytes are at file offset 0x2ff4; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x3014 to .data's address 0x804c010, but .data's bytes are at file offset 0x3010; )line"
       R"line(the load segment at 0x804bf00 maps file offset 0x2f04, at another place in its page than its address: the kernel refuses to map it)line"},
      {"CodeSegmentNotExecutable", "loadable",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       const auto all = i.segments();
                                       for (size_t k = 0; k < all.size(); ++k)
                                         if (all[k].p_type == PT_LOAD && (all[k].p_flags & PF_X))
                                           i.set_segment(k, kSegmentFlags, all[k].p_flags & ~PF_X);
                                     })},
       R"line(FAIL loadable: the load segment at 0x8049000, which holds .text, is not executable; )line"
       R"line(the page at 0x8049000, which holds main, is left without execute permission by the load segment at 0x8049000, which the kernel maps there last)line"},
      {"IrelativeWritesSwitchTable", "loadable",
       FileEdit{wrong_under_its_name(kReduced64,
                                     [](ElfImage& i) {
                                       i.set(i.section(".rela.plt").sh_offset, kRelocationOffset,
                                             switch_table_entry(kReduced64, 7));
                                     })},
       R"line(FAIL loadable: the .rela.plt relocation at 0x495040 (R_X86_64_IRELATIVE) writes 8 bytes into the switch's table)line"},
      // The start-up code applies the table the link bounds with
      // __rel_iplt_start and __rel_iplt_end, whatever the section headers say.
      {"StartUpIrelativeHiddenFromSectionHeaders", "loadable",
       FileEdit{wrong_under_its_name(kStatic32,
                                     [](ElfImage& i) {
                                       i.set(i.section(".rel.plt").sh_offset, kRelocationOffset,
                                             switch_table_entry(kStatic32, 7));
                                       i.set_section(".rel.plt", kSectionType, SHT_PROGBITS);
                                     })},
       R"line(FAIL loadable: the __rel_iplt_start relocation at 0x80d302c (R_386_IRELATIVE) writes 4 bytes into the switch's table)line"},
      {"DtRelrWithoutSize", "loadable",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_NULL), DT_RELR, dynamic_room(i, 1, 8).address); })},
       R"line(FAIL loadable: DT_RELR without its size)line"},
      {"DtRelrWritesSwitchTable", "loadable",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { add_relr(i, {switch_table_entry(kDyn64, 7)}); })},
       R"line(FAIL loadable: the DT_RELR relocation at 0x402048 (R_X86_64_RELATIVE) writes 8 bytes into the switch's table)line"},
      // An address the table does not touch, then a bitmap whose eighth bit
      // is entry 7: 8 + 7 * 8 bytes past that address.
      {"DtRelrBitmapWritesSwitchTable", "loadable",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { add_relr(i, {switch_table_entry(kDyn64, 0) - 8, (uint64_t{1} << 8) | 1}); })},
       R"line(FAIL loadable: the DT_RELR relocation at 0x402048 (R_X86_64_RELATIVE) writes 8 bytes into the switch's table)line"},
      // A bitmap that marks nothing moves the next one on by 63 words.
      {"DtRelrSecondBitmapWritesSwitchTable", "loadable",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { add_relr(i, {switch_table_entry(kDyn64, 7) - 8 - 63 * 8, 1, 3}); })},
       R"line(FAIL loadable: the DT_RELR relocation at 0x402048 (R_X86_64_RELATIVE) writes 8 bytes into the switch's table)line"},
      // What the kernel leaves on a page that a later segment maps again.
      {"LoadSegmentMapsTheSwitchTablesPageAgain", "loadable",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { map_page_over(i, switch_table_entry(kDyn64, 0)); })},
       R"line(FAIL loadable: at 0x402010, in the switch's table, the load segment at 0x402ff0, which the kernel maps there last, leaves the byte of file offset 0x10, not the byte of file offset 0x2010 that .rodata holds there)line"},
  };
}

}  // namespace sample_test
