// Every way that `imports` must fail: builds that import more of the C
// library, and a reading with one weak import more.
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;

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
  };
}

}  // namespace sample_test
