// Every way that `loadable` must fail: no build setting breaks it alone, so
// its cases are edited copies of the deliverables, which the loader would
// run other bytes than .text's from, or refuse.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"

namespace sample_test {
namespace {

const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
const ElfField kSegmentAddress = SAMPLE_ELF_FIELD(Phdr, p_vaddr);
const ElfField kSegmentPhysicalAddress = SAMPLE_ELF_FIELD(Phdr, p_paddr);

// The index of the first program header of `type` whose flags hold `flags`.
size_t segment_index(const ElfImage& image, uint32_t type, uint32_t flags) {
  auto all = image.segments();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].p_type == type && (all[i].p_flags & flags) == flags) return i;
  }
  throw std::runtime_error("no such program header");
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
  };
}

}  // namespace sample_test
