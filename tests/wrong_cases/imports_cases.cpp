// Every way that `imports` must fail: builds that import more of the C
// library, and a reading with one weak import more; and edited files whose
// version needs or strings the loader reads past, or elsewhere than, what
// the section headers show.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_edits.h"
#include "loader_edits.h"
#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;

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

// The 1023 versions that the looping chain of two holds before the walk
// stops, by turns GLIBC_2.7 and GLIBC_2.0, as the check lists them.
std::string looping_chain_versions() {
  std::string versions;
  for (int k = 0; k < 1023; ++k) versions += std::string(k == 0 ? "" : ", ") + (k % 2 == 0 ? "GLIBC_2.7" : "GLIBC_2.0");
  return versions;
}

// .dynstr's section header moved to an unloaded copy of it, while the table
// DT_STRTAB names says `now` where it said `was`.
void rename_import_behind_section(ElfImage& image, const std::string& was, const std::string& now) {
  GElf_Shdr s = point_header_at_copy(image, ".dynstr");
  const auto* table = reinterpret_cast<const char*>(image.bytes().data() + s.sh_offset);
  std::string text(table, s.sh_size);
  size_t at = text.find(std::string(1, '\0') + was + '\0');
  if (at == std::string::npos || was.size() != now.size()) throw std::runtime_error("no string " + was);
  for (size_t i = 0; i < now.size(); ++i) image.set_byte(s.sh_offset + at + 1 + i, now[i]);
}

}  // namespace

std::vector<WrongCase> imports_cases() {
  return {
      // Fortified printf is imported as __printf_chk (built by GCC only: clang
      // fortifies no printf with these C library headers); the stack protector
      // adds __stack_chk_fail.
      {"FortifiedPrintf", "imports",
       BuildSetting{
           .fixture = "fortified-x86_64-dynamic", .build_of = kX86_64Dynamic, .may_also_fail = {"no-copied-bodies"}},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, __printf_chk, exit; weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; expected exactly __isoc99_scanf, __libc_start_main, exit, printf)line"},
      {"StackProtector", "imports",
       BuildSetting{.fixture = "stack-protector-x86_64-dynamic",
                    .build_of = kX86_64Dynamic,
                    .may_also_fail = {"tail-calls", "nonret-calls", "exit-calls", "no-copied-bodies"}},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, __stack_chk_fail, exit, printf; )line"
       R"line(weak __gmon_start__; highest version needed GLIBC_2.7; )line"
       R"line(expected exactly __isoc99_scanf, __libc_start_main, exit, printf)line"},
      // A weak import besides __gmon_start__.
      {"WeakImportBesidesGmonStart", "imports",
       ReadingFault{kI386Dynamic, [](Found& f) { f.file.weak_imports.push_back("_ITM_registerTMCloneTable"); }},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__, _ITM_registerTMCloneTable; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(expected exactly __isoc99_scanf, __libc_start_main, exit, printf)line"},
      // Versions the loader reads past what the section headers count.
      {"VersionChainedAfterVnCnt", "imports",
       FileEdit{wrong_under_its_name(kDyn32, [](ElfImage& i) { chain_version_after_count(i, "GLIBC_2.34"); })},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.34; )line"
       R"line(needs GLIBC_2.34, later than GLIBC_2.7; )line"
       R"line(a version name of libc.so.6 (GLIBC_2.34) at offset 0x3d5c of DT_STRTAB lies past its DT_STRSZ of 106 bytes; )line"
       R"line(the loader's vna_next chain of libc.so.6 holds 3 versions (GLIBC_2.7, GLIBC_2.0, GLIBC_2.34), but its vn_cnt counts 2)line"},
      {"VersionChainedAfterVnCntX86_64", "imports",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { chain_version_after_count(i, "GLIBC_2.34"); })},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.34; )line"
       R"line(needs GLIBC_2.34, later than GLIBC_2.7; )line"
       R"line(a version name of libc.so.6 (GLIBC_2.34) at offset 0x3b48 of DT_STRTAB lies past its DT_STRSZ of 93 bytes; )line"
       R"line(the loader's vna_next chain of libc.so.6 holds 3 versions (GLIBC_2.7, GLIBC_2.2.5, GLIBC_2.34), but its vn_cnt counts 2)line"},
      {"VersionChainLoops", "imports", FileEdit{wrong_under_its_name(kDyn32, chain_versions_in_a_loop)},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(the version needs of DT_VERNEED run on past 1024 entries; )line"
       R"line(the loader's vna_next chain of libc.so.6 holds 1023 versions ()line" +
           looping_chain_versions() + R"line(), but its vn_cnt counts 2)line"},
      {"VerneedNumCountsMore", "imports",
       FileEdit{wrong_under_its_name(
           kDyn32, [](ElfImage& i) { set_dynamic(i, dynamic_index(i, DT_VERNEEDNUM), DT_VERNEEDNUM, 2); })},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(DT_VERNEEDNUM 2, but the loader's vn_next chain holds verneed entries: 1)line"},
      // Strings the loader reads where the section header points elsewhere,
      // and a string table's header longer than DT_STRSZ.
      {"DynstrHeaderAtCopy", "imports",
       FileEdit{wrong_under_its_name(kDyn32, [](ElfImage& i) { rename_import_behind_section(i, "printf", "system"); })},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, system; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(expected exactly __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(the .dynstr section header (106 bytes at 0x804827c, file offset 0x350) is not what DT_STRTAB gives the loader (106 bytes at 0x804827c, file offset 0x27c); )line"
       R"line(the .dynsym section header's undefined symbols are __gmon_start__, __isoc99_scanf, __libc_start_main, exit, printf, the loader's relocations name __gmon_start__, __isoc99_scanf, __libc_start_main, exit, system)line"},
      {"DynstrHeaderAtCopyNamesBoth", "imports",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { rename_import_behind_section(i, "printf", "system"); })},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, system; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(expected exactly __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(the .dynstr section header (93 bytes at 0x400450, file offset 0x570) is not what DT_STRTAB gives the loader (93 bytes at 0x400450, file offset 0x450); )line"
       R"line(the .dynsym section header's undefined symbols are __gmon_start__, __isoc99_scanf, __libc_start_main, exit, printf, the loader's relocations name __gmon_start__, __isoc99_scanf, __libc_start_main, exit, system)line"},
      {"DynstrSectionTwoBytesLonger", "imports", FileEdit{wrong_under_its_name(kDyn64, resize_section(".dynstr", 2))},
       R"line(FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; )line"
       R"line(weak __gmon_start__; )line"
       R"line(highest version needed GLIBC_2.7; )line"
       R"line(the .dynstr section header (95 bytes at 0x400450, file offset 0x450) is not what DT_STRTAB gives the loader (93 bytes at 0x400450, file offset 0x450))line"},
  };
}

}  // namespace sample_test
