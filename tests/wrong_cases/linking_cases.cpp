// Every way that `linking` must fail: a variant linked the other way, a link
// that makes the C++ runtime libraries needed, and a file under a
// deliverable's name, or checked as one, linked the other way; and edited
// files whose interpreter and dynamic table, as the kernel and the loader
// read them, are not what the section headers show, or hold what this tool
// does not read.
#include <cstdint>
#include <string>
#include <vector>

#include "file_edits.h"
#include "loader_edits.h"
#include "property_tables.h"

namespace sample_test {
namespace {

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

}  // namespace

std::vector<WrongCase> linking_cases() {
  return {
      // Each x86-64 variant linked the other way, its program code the
      // deliverable's own; a link that names the C++ runtime libraries without
      // --as-needed makes them needed too.
      {"FullVariantLinkedStatically", "linking",
       BuildSetting{.fixture = "static-x86_64-full", .build_of = kX86_64Dynamic, .may_also_fail = {"imports"}},
       R"line(FAIL linking: static: no interpreter, nothing needed; )line"
       R"line(the full variant on x86-64 is delivered linked dynamically)line"},
      {"ReducedVariantLinkedDynamically", "linking",
       BuildSetting{.fixture = "dynamic-x86_64-reduced", .build_of = kReduced, .may_also_fail = {"imports"}},
       R"line(FAIL linking: dynamic: interpreter /lib64/ld-linux-x86-64.so.2, needs libc.so.6; )line"
       R"line(the reduced variant on x86-64 is delivered linked statically)line"},
      {"CppRuntimeNeeded", "linking", BuildSetting{.fixture = "no-as-needed-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libstdc++.so.6, libm.so.6, libc.so.6)line"},
      // A file under a deliverable's name, or checked as one, linked the other way.
      {"DynamicFileNamedStatic", "linking", FileEdit{named_as(kDyn32.path, kStatic32)},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(expected static for sample-i386-static (file name))line"},
      {"StaticFileCheckedAsDynamic", "linking", FileEdit{checked_as(kStatic32.path, kDyn32)},
       R"line(FAIL linking: static: no interpreter, nothing needed; )line"
       R"line(expected dynamic for sample-i386-dynamic (--deliverable))line"},
      // Libraries the loader reads past what the .dynamic section header
      // holds, and a PT_DYNAMIC that ends before the DT_NULL the loader reads
      // up to.
      {"NeededAfterDynamicSectionEnd", "linking",
       FileEdit{wrong_under_its_name(kDyn32, [](ElfImage& i) { need_library_after_section_end(i, "libm.so.6"); })},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6, libm.so.6; )line"
       R"line(the name of a DT_NEEDED library (libm.so.6) at offset 0x3d54 of DT_STRTAB lies past its DT_STRSZ of 106 bytes; )line"
       R"line(the .dynamic section header (184 bytes at 0x804bf08, file offset 0x2f08) is not what PT_DYNAMIC gives the loader (232 bytes at 0x804bf08, file offset 0x2f08); )line"
       R"line(the .dynamic section header ends after 23 entries, before the DT_NULL the loader reads up to (entry 24))line"},
      {"NeededAfterDynamicSectionEndNamesBoth", "linking",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { need_library_after_section_end(i, "libm.so.6"); })},
       R"line(FAIL linking: dynamic: interpreter /lib64/ld-linux-x86-64.so.2, needs libc.so.6, libm.so.6; )line"
       R"line(the name of a DT_NEEDED library (libm.so.6) at offset 0x3b48 of DT_STRTAB lies past its DT_STRSZ of 93 bytes; )line"
       R"line(the .dynamic section header (368 bytes at 0x403e08, file offset 0x2e08) is not what PT_DYNAMIC gives the loader (464 bytes at 0x403e08, file offset 0x2e08); )line"
       R"line(the .dynamic section header ends after 23 entries, before the DT_NULL the loader reads up to (entry 24))line"},
      {"DynamicSegmentEndsBeforeNull", "linking",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       for (size_t k = 0; k < i.segments().size(); ++k) {
                                         if (i.segments()[k].p_type == PT_DYNAMIC)
                                           i.set_segment(k, kSegmentFileSize, 4 * dynamic_table(i).entry_size);
                                       }
                                     })},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(PT_DYNAMIC's 32 bytes end before the DT_NULL the loader reads up to (entry 23); )line"
       R"line(the .dynamic section header (232 bytes at 0x804bf08, file offset 0x2f08) is not what PT_DYNAMIC gives the loader (32 bytes at 0x804bf08, file offset 0x2f08))line"},
      // Each section header's size held against the table the loader reads.
      {"InterpSectionOneByteLonger", "linking", FileEdit{wrong_under_its_name(kDyn32, resize_section(".interp", 1))},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(the .interp section header (20 bytes at 0x8048194, file offset 0x194) is not what PT_INTERP gives the loader (19 bytes at 0x8048194, file offset 0x194))line"},
      {"DynamicSectionOneEntryShorter", "linking",
       FileEdit{wrong_under_its_name(kDyn64, resize_section(".dynamic", -16))},
       R"line(FAIL linking: dynamic: interpreter /lib64/ld-linux-x86-64.so.2, needs libc.so.6; )line"
       R"line(the .dynamic section header (448 bytes at 0x403e08, file offset 0x2e08) is not what PT_DYNAMIC gives the loader (464 bytes at 0x403e08, file offset 0x2e08))line"},
      // The interpreter as the kernel reads it.
      {"InterpreterWithoutNul", "linking",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       for (size_t k = 0; k < i.segments().size(); ++k) {
                                         if (i.segments()[k].p_type == PT_INTERP)
                                           i.set_segment(k, kSegmentFileSize, i.segments()[k].p_filesz - 1);
                                       }
                                     })},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(PT_INTERP's 18 bytes do not end in a NUL byte: the kernel refuses to run the file; )line"
       R"line(the .interp section header (19 bytes at 0x8048194, file offset 0x194) is not what PT_INTERP gives the loader (18 bytes at 0x8048194, file offset 0x194))line"},
      {"InterpSectionHoldsAnotherPath", "linking",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       GElf_Shdr dynstr = i.section(".dynstr");
                                       const auto* text =
                                           reinterpret_cast<const char*>(i.bytes().data() + dynstr.sh_offset);
                                       uint64_t at = std::string(text, dynstr.sh_size).find("libc.so.6");
                                       i.set_section(".interp", kSectionOffset, dynstr.sh_offset + at);
                                     })},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(the .interp section header (19 bytes at 0x8048194, file offset 0x2b9) is not what PT_INTERP gives the loader (19 bytes at 0x8048194, file offset 0x194); )line"
       R"line(the .interp section header holds libc.so.6 where PT_INTERP names /lib/ld-linux.so.2)line"},
      // A dynamic entry whose effect on the loader this tool does not judge.
      {"DtAuditUnread", "linking",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_NULL), DT_AUDIT, 1); })},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(PT_DYNAMIC holds an entry DT_AUDIT, which this tool does not read: what the loader does with it goes unjudged)line"},
  };
}

}  // namespace sample_test
