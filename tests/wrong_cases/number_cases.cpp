// Every way that `number` must fail: builds that move the table, change its
// gap or a value; a reading with a non-zero byte before it; and edited
// files in which it lies in no code section or DataInText reads past it.
#include <vector>

#include "file_edits.h"
#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;

// DataInText reads 4 bytes past number.
void data_in_text_reads_past_number(ElfImage& image, const Deliverable& d) {
  groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  point_number_references_at(image, truth, truth.number()->address + 4);
}

}  // namespace

std::vector<WrongCase> number_cases() {
  return {
      // In .rodata, which is mapped without execute, so `loadable` objects as
      // well; the 48-byte gap in the full variant, whose zero bytes are no
      // no-operation fill, so the layout may object too, and missing from the
      // reduced one; one value changed.
      {"NumberInReadOnlyData", "number",
       BuildSetting{
           .fixture = "rodata-number-i386-dynamic", .build_of = kI386Dynamic, .may_also_fail = {"symbols", "loadable"}},
       R"line(FAIL number: number lies in .rodata, not in the active code section .text; )line"
       R"line(number does not follow DataInText)line"},
      {"FullVariantWithZeroGap", "number",
       BuildSetting{.fixture = "gap-number-x86_64-dynamic", .build_of = kX86_64Dynamic, .may_also_fail = {"layout"}},
       R"line(FAIL number: number at 0x401510, first 16-byte boundary after DataInText is 0x4014e0, )line"
       R"line(fill up to 0x4014e0)line"},
      {"ReducedVariantWithoutZeroGap", "number",
       BuildSetting{.fixture = "no-gap-number-x86_64-reduced", .build_of = kReduced},
       R"line(FAIL number: number at 0x401860, expected 48 zero bytes after 0x401860 (fill up to 0x401860, zeros))line"},
      {"NumberValueChanged", "number", BuildSetting{.fixture = "changed-number-i386-static", .build_of = kI386Static},
       R"line(FAIL number: values 4657 43937 17162 26795 35103)line"},
      // A byte of the gap before number that is not zero.
      {"NonZeroByteBeforeNumber", "number",
       ReadingFault{kReduced,
                    [](Found& f) {
                      bool changed = false;
                      for (auto& g : f.gaps) {
                        if (g.end != f.number->address) continue;
                        g.rest_zero = false;
                        changed = true;
                      }
                      require(changed, "a gap before number");
                    }},
       R"line(FAIL number: number at 0x401890, expected 48 zero bytes after 0x401860 (fill up to 0x401860, not all zero))line"},
      // .text inactive, so number lies in no active code section.
      {"TextSectionInactiveNumberNotInCode", "number", FileEdit{wrong(kStatic32, make_text_inactive)},
       R"line(FAIL number: number lies in .text, not in the active code section .text)line"},
      // DataInText reads 4 bytes past number, in the file and twin alike: a
      // fault of the code, judged as such, alone and with the twin (the
      // twin's number is the link's own).
      {"DataInTextReadsPastNumber", "number",
       FileEdit{wrong(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); })},
       R"line(FAIL number: values 43937 17161 26795 35103; )line"
       R"line(number at 0x4014e4 is not on 16 bytes; )line"
       R"line(number at 0x4014e4, first 16-byte boundary after DataInText is 0x4014e0, fill up to 0x4014e0)line"},
      {"DataInTextReadsPastNumberWithTwin", "number",
       FileEdit{wrong_with_twin(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); })},
       R"line(FAIL number: DataInText does not read number through its absolute address)line"},
  };
}

}  // namespace sample_test
