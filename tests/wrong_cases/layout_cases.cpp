// Every way that `layout` must fail: builds whose functions are unaligned,
// in another order, or with trap bytes between them. MainSymbolOverItsFill
// (tests/hostile/hostile_file_test.cpp) grows main's symbol over the fill
// after it, in each deliverable with symbols; its line is made from the
// file, so it is no row here.
#include <vector>

#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> layout_cases() {
  return {
      // Functions packed without alignment; main moved to .text.startup and
      // functions emitted callee-first; trap bytes in a gap between functions.
      {"FunctionsUnaligned", "layout", BuildSetting{.fixture = "unaligned-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL layout: VariableNumberArgs starts at 0x80492e3, not on 16 bytes; )line"
       R"line(NonReturnCall1 starts at 0x804933b, not on 16 bytes; )line"
       R"line(NonReturnCall2 starts at 0x8049366, not on 16 bytes; )line"
       R"line(NonReturnCallTestHard starts at 0x8049394, not on 16 bytes; )line"
       R"line(NonReturnCallTestEasy starts at 0x80493d7, not on 16 bytes; )line"
       R"line(TailCallHardCallee starts at 0x80493fb, not on 16 bytes; )line"
       R"line(TailCallHardCaller starts at 0x8049458, not on 16 bytes; )line"
       R"line(TailCallee starts at 0x8049479, not on 16 bytes; TailCaller starts at 0x80494a7, not on 16 bytes)line"},
      {"MainMovedCalleesFirst", "layout", BuildSetting{.fixture = "reordered-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL layout: order main SwitchStatement VariableNumberArgs NonReturnCall2 NonReturnCall1 NonReturnCallTestHard NonReturnCallTestEasy TailCallHardCaller TailCallHardCallee TailCallee TailCaller DataInText; )line"
       R"line(the gap after main at 0x8049170 is not no-operation fill)line"},
      {"TrapBytesInGap", "layout", BuildSetting{.fixture = "trap-fill-i386-static", .build_of = kI386Static},
       R"line(FAIL layout: the gap after TailCaller at 0x8049ad0 is not no-operation fill)line"},
  };
}

}  // namespace sample_test
