// Every way that `no-debug` must fail: a build with debugging sections; and
// edited files that hold what a debugger reads symbols from, a link to a
// debug file or a symbol table under another name.
#include <vector>

#include "file_edits.h"
#include "loader_edits.h"
#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> no_debug_cases() {
  return {
      // On i386, whose symbol table is kept; strip would drop debug sections.
      {"DebugSections", "no-debug", BuildSetting{.fixture = "debug-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL no-debug: debugging sections .debug_aranges, .debug_info, .debug_abbrev, .debug_line, )line"
       R"line(.debug_frame, .debug_str, .debug_line_str, .debug_loclists, .debug_rnglists)line"},
      // What a debugger reads symbols from: a link to a debug file, and a
      // kept symbol table under another name.
      {"DebugLink", "no-debug",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { rename_section(i, ".note.gnu.build-id", ".gnu_debuglink"); })},
       R"line(FAIL no-debug: debugging sections .gnu_debuglink)line"},
      {"SymbolTableUnderAnotherNameKept", "no-debug",
       FileEdit{wrong_under_its_name(
           kDyn32, [](ElfImage& i) { i.set_section(".symtab", kSectionName, i.section(".strtab").sh_name); })},
       R"line(FAIL no-debug: a symbol table under another name: .strtab)line"},
  };
}

}  // namespace sample_test
