// Every way that `symbols` must fail: builds whose symbols are not the
// deliverable's (a local `number`, exported program names, a missing or a
// link-time optimised symbol table, a twin checked as the stripped file);
// readings that find a program name, a defined dynamic symbol or another
// main; and edited files whose symbols, or whose code's structure, disagree
// with the sample.
#include <string>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using F = groundtruth::SampleFunction;

// The symbols `a` and `b` of .symtab given each other's value and size.
void swap_function_symbols(ElfImage& image, const std::string& a, const std::string& b) {
  const ElfField value = SAMPLE_ELF_FIELD(Sym, st_value);
  const ElfField size = SAMPLE_ELF_FIELD(Sym, st_size);
  const GElf_Sym first = image.symbol(".symtab", a);
  const GElf_Sym second = image.symbol(".symtab", b);
  image.set(image.symbol_at(".symtab", a), value, second.st_value);
  image.set(image.symbol_at(".symtab", a), size, second.st_size);
  image.set(image.symbol_at(".symtab", b), value, first.st_value);
  image.set(image.symbol_at(".symtab", b), size, first.st_size);
}

}  // namespace

std::vector<WrongCase> symbols_cases() {
  return {
      // `number` a local object; an exported dynamic table names the functions
      // in a stripped file; an i386 file without its symbol table; link-time
      // optimisation, every other setting kept, localises the functions and
      // loses the file symbols of the program's sources; and, no build of its
      // own, the stripped x86-64 deliverable's twin checked as that deliverable.
      {"NumberLocal", "symbols", BuildSetting{.fixture = "local-number-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL symbols: number is LOCAL OBJECT in .text of 20 bytes)line"},
      {"ProgramNamesExported", "symbols",
       BuildSetting{.fixture = "exported-x86_64-dynamic", .build_of = kX86_64Dynamic},
       R"line(FAIL symbols: program names in the file: SwitchStatement, VariableNumberArgs, NonReturnCall1, )line"
       R"line(NonReturnCall2, NonReturnCallTestHard, NonReturnCallTestEasy, TailCallHardCallee, )line"
       R"line(TailCallHardCaller, TailCallee, TailCaller, DataInText; dynamic symbols defined: DataInText, )line"
       R"line(NonReturnCall1, NonReturnCall2, NonReturnCallTestEasy, NonReturnCallTestHard, SwitchStatement, )line"
       R"line(TailCallHardCallee, TailCallHardCaller, TailCallee, TailCaller, VariableNumberArgs, _IO_stdin_used, )line"
       R"line(__bss_start, __data_start, _edata, _end, _start, data_start, main, number)line"},
      {"I386Stripped", "symbols",
       BuildSetting{
           .fixture = "stripped-i386-static",
           .build_of = kI386Static,
           .fails_alone_with =
               R"line(FAIL symbols: the file has no symbol table (.symtab), expected its symbols kept; )line"
               R"line(main listed 0 times; SwitchStatement listed 0 times; VariableNumberArgs listed 0 times; )line"
               R"line(NonReturnCall1 listed 0 times; NonReturnCall2 listed 0 times; NonReturnCallTestHard listed 0 times; )line"
               R"line(NonReturnCallTestEasy listed 0 times; TailCallHardCallee listed 0 times; )line"
               R"line(TailCallHardCaller listed 0 times; TailCallee listed 0 times; TailCaller listed 0 times; )line"
               R"line(DataInText listed 0 times; number listed 0 times; file symbols of the program: )line"},
       R"line(FAIL symbols: the file has no symbol table (.symtab), expected its symbols kept; )line"
       R"line(main listed 0 times; SwitchStatement listed 0 times; VariableNumberArgs listed 0 times; )line"
       R"line(NonReturnCall1 listed 0 times; NonReturnCall2 listed 0 times; NonReturnCallTestHard listed 0 times; )line"
       R"line(NonReturnCallTestEasy listed 0 times; TailCallHardCallee listed 0 times; )line"
       R"line(TailCallHardCaller listed 0 times; TailCallee listed 0 times; TailCaller listed 0 times; )line"
       R"line(DataInText listed 0 times; number listed 0 times; file symbols of the program: ; )line"
       R"line(no call-frame entry starts at main (0x8049730))line"},
      {"LinkTimeOptimised", "symbols",
       BuildSetting{.fixture = "lto-i386-dynamic", .build_of = kI386Dynamic, .may_also_fail = code_shapes_and()},
       R"line(FAIL symbols: SwitchStatement is LOCAL FUNC in .text of 99 bytes; )line"
       R"line(VariableNumberArgs is LOCAL FUNC in .text of 97 bytes; )line"
       R"line(NonReturnCall1 is LOCAL FUNC in .text of 43 bytes; )line"
       R"line(NonReturnCall2 is LOCAL FUNC in .text of 46 bytes; )line"
       R"line(NonReturnCallTestHard is LOCAL FUNC in .text of 67 bytes; )line"
       R"line(NonReturnCallTestEasy is LOCAL FUNC in .text of 34 bytes; )line"
       R"line(TailCallHardCallee is LOCAL FUNC in .text of 93 bytes; )line"
       R"line(TailCallHardCaller is LOCAL FUNC in .text of 36 bytes; )line"
       R"line(TailCallee is LOCAL FUNC in .text of 46 bytes; TailCaller is LOCAL FUNC in .text of 46 bytes; )line"
       R"line(DataInText is LOCAL FUNC in .text of 53 bytes; file symbols of the program: ; )line"
       R"line(12 functions follow main and main calls 6 of them: neither variant's (full 12 and 7, )line"
       R"line(reduced 9 and 5))line"},
      {"TwinCheckedAsDeliverable", "symbols",
       BuildSetting{.fixture = "twin-x86_64-dynamic", .build_of = kX86_64Dynamic},
       R"line(FAIL symbols: the file has a symbol table (.symtab))line"},
      // A program name in a stripped file's bytes, a dynamic symbol it defines,
      // and entry code that hands the C library another function than main.
      {"ProgramNameLeftInStrippedFile", "symbols",
       ReadingFault{kX86_64Dynamic, [](Found& f) { f.names_in_bytes.push_back("TailCaller"); }},
       R"line(FAIL symbols: program names in the file: TailCaller)line"},
      {"DefinedDynamicSymbolInStrippedFile", "symbols",
       ReadingFault{kX86_64Dynamic, [](Found& f) { f.file.dynamic_exports.push_back("_IO_stdin_used"); }},
       R"line(FAIL symbols: dynamic symbols defined: _IO_stdin_used)line"},
      {"EntryCodeHandsAnotherFunction", "symbols",
       ReadingFault{kReduced, [](Found& f) { f.main_from_entry = function(f, F::TailCaller).start; }},
       R"line(FAIL symbols: the entry code hands 0x4017f0 to the C library, but main is at 0x401650)line"},
      // .text inactive, so no symbol lies in the code; a file with a symbol
      // table checked as a stripped deliverable, and the other way round.
      {"TextSectionInactiveSymbolsNotInCode", "symbols", FileEdit{wrong(kStatic32, make_text_inactive)},
       R"line(FAIL symbols: .text is not the active code section)line"},
      {"UnstrippedTwinCheckedAsTheStrippedFile", "symbols", FileEdit{checked_as(*kDyn64.twin, kDyn64)},
       R"line(FAIL symbols: the file has a symbol table (.symtab))line"},
      {"StrippedFileNamedI386", "symbols", FileEdit{named_as(kReduced64.path, kStatic32)},
       R"line(FAIL symbols: the file has no symbol table (.symtab), expected its symbols kept; )line"
       R"line(main listed 0 times; )line"
       R"line(SwitchStatement listed 0 times; )line"
       R"line(NonReturnCall1 listed 0 times; )line"
       R"line(NonReturnCall2 listed 0 times; )line"
       R"line(NonReturnCallTestHard listed 0 times; )line"
       R"line(NonReturnCallTestEasy listed 0 times; )line"
       R"line(TailCallee listed 0 times; )line"
       R"line(TailCaller listed 0 times; )line"
       R"line(DataInText listed 0 times; )line"
       R"line(number listed 0 times; )line"
       R"line(file symbols of the program: )line"},
      // The code's structure is held against a kept symbol table too: main's
      // calls in another order than its source's.
      {"I386MainCallsTheTailCallersSwapped", "symbols",
       FileEdit{wrong(kStatic32,
                      [](ElfImage& i) {
                        swap_main_tail_caller_calls(i, groundtruth::read_facts(kStatic32.path, kStatic32.twin));
                      })},
       R"line(FAIL symbols: TailCallee reaches TailCaller, which the sample's TailCallee does not)line"},
      // The symbols of TailCallee and DataInText swapped, the table's order
      // of the two as it was: each function the code's structure names
      // otherwise, in address order.
      {"I386TailCalleeAndDataInTextSymbolsSwapped", "symbols",
       FileEdit{wrong(kDyn32, [](ElfImage& i) { swap_function_symbols(i, "TailCallee", "DataInText"); })},
       R"line(FAIL symbols: the code makes the function at 0x80494c0 TailCallee, its symbol names DataInText; )line"
       R"line(the code makes the function at 0x8049520 DataInText, its symbol names TailCallee)line"},
  };
}

}  // namespace sample_test
