// Every way that `symbols` must fail: builds whose symbols are not the
// deliverable's (a local `number`, exported program names, a missing or a
// link-time optimised symbol table, a twin checked as the stripped file);
// readings that find a program name, a defined dynamic symbol or another
// main; edited files whose symbols, or whose code's structure, disagree
// with the sample; and edited files whose entry code, start-up and exit
// entries run other code than main, or which hold symbols a debugger reads.
#include <cstddef>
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

// The entry code's call that never returns (the one followed by hlt): the
// file offset of its 32-bit field and the address after the call.
struct EntryCall {
  uint64_t field;
  uint64_t next;
};

EntryCall entry_call(const ElfImage& image) {
  uint64_t entry = image.is_64() ? word_at(image, offsetof(Elf64_Ehdr, e_entry), 8)
                                 : word_at(image, offsetof(Elf32_Ehdr, e_entry), 4);
  uint64_t at = image.file_offset_of(entry);
  for (uint64_t i = at; i < at + 96; ++i) {
    if (image.bytes()[i] == 0xe8 && image.bytes()[i + 5] == 0xf4) return {i + 1, entry + (i - at) + 5};
    // call *disp(%rip): the field is a displacement to the slot
    if (image.bytes()[i] == 0xff && image.bytes()[i + 1] == 0x15 && image.bytes()[i + 6] == 0xf4)
      return {i + 2, entry + (i - at) + 6};
  }
  throw std::runtime_error("no call followed by hlt in the entry code");
}

// The entry code's call of __libc_start_main made to reach `target`: a code
// address for a direct call, a GOT slot for a call through memory.
void retarget_entry_call(ElfImage& image, uint64_t target) {
  EntryCall c = entry_call(image);
  image.set_word(c.field, target - c.next, 4);
}

// The PLT entry of an import of the i386 dynamic file: its jump's slot is
// the import's jump-slot relocation.
uint64_t plt_entry_of(const ElfImage& image, const std::string& import) {
  uint64_t slot = relocated_address(image, ".rel.plt", import);
  GElf_Shdr plt = image.section(".plt");
  for (uint64_t at = plt.sh_offset; at + 6 <= plt.sh_offset + plt.sh_size; ++at) {
    if (image.bytes()[at] == 0xff && image.bytes()[at + 1] == 0x25 && word_at(image, at + 2, 4) == slot)
      return plt.sh_addr + (at - plt.sh_offset);
  }
  throw std::runtime_error("no PLT entry of " + import);
}

// .comment made a symbol table: one null symbol in unloaded bytes, its names
// in .shstrtab.
void comment_as_symbol_table(ElfImage& image) {
  uint64_t entry = image.is_64() ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym);
  uint64_t at = unloaded_room(image, entry);
  for (uint64_t i = 0; i < entry; ++i) image.set_byte(at + i, 0);
  uint64_t names_index = image.is_64() ? word_at(image, offsetof(Elf64_Ehdr, e_shstrndx), 2)
                                       : word_at(image, offsetof(Elf32_Ehdr, e_shstrndx), 2);
  image.set_section(".comment", kSectionType, SHT_SYMTAB);
  image.set_section(".comment", kSectionOffset, at);
  image.set_section(".comment", kSectionSize, entry);
  image.set_section(".comment", kSectionEntrySize, entry);
  image.set_section(".comment", kSectionLink, names_index);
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
      // The entry code's call that hands main over.
      {"EntryCallsExitThroughPlt", "symbols",
       FileEdit{wrong_under_its_name(kDyn32, [](ElfImage& i) { retarget_entry_call(i, plt_entry_of(i, "exit")); })},
       R"line(FAIL symbols: the entry code's call at 0x8049093 reaches exit (the DT_JMPREL relocation of its PLT entry's slot 0x804c004), not __libc_start_main)line"},
      {"EntryCallsExitThroughPositionIndependentPlt", "symbols",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       retarget_entry_call(i, plt_entry_of(i, "exit"));
                                       make_plt_position_independent(i);
                                     })},
       R"line(FAIL symbols: the entry code's call at 0x8049093 reaches exit (the DT_JMPREL relocation of its PLT entry's slot 0x804c004), not __libc_start_main)line"},
      {"EntryCallsExitThroughGotSlot", "symbols",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { retarget_entry_call(i, relocated_address(i, ".rela.plt", "exit")); })},
       R"line(FAIL symbols: the entry code's call at 0x40107b reaches exit (the DT_JMPREL relocation of its GOT slot 0x404010), not __libc_start_main)line"},
      {"EntryCallsExitStatic", "symbols",
       FileEdit{wrong_under_its_name(
           kStatic32, [](ElfImage& i) { retarget_entry_call(i, i.symbol(".symtab", "exit").st_value); })},
       R"line(FAIL symbols: the entry code's call at 0x80495e3 reaches exit (the symbol table), not __libc_start_main)line"},
      {"EntryCallsExitStaticByTwin", "symbols",
       FileEdit{wrong_under_its_name(
           kReduced64, [](ElfImage& i) { retarget_entry_call(i, program_address(kReduced64, "exit")); })},
       R"line(FAIL symbols: the entry code's call at 0x40153b reaches exit (the symbol table of SCRATCH/EntryCallsExitStaticByTwin/sample-x86_64-reduced-static.unstripped), not __libc_start_main)line"},
      // Start-up and exit entries that run the program's functions.
      {"DtInitAtTailCaller", "symbols",
       FileEdit{wrong_under_its_name(kDyn32,
                                     [](ElfImage& i) {
                                       set_dynamic(i, dynamic_index(i, DT_INIT), DT_INIT,
                                                   program_address(kDyn32, "TailCaller"));
                                     })},
       R"line(FAIL symbols: DT_INIT points at TailCaller)line"},
      {"DtInitArrayAtTailCaller", "symbols",
       FileEdit{wrong_under_its_name(kDyn64,
                                     [](ElfImage& i) {
                                       set_pointer_at_address(i, dynamic_value(i, DT_INIT_ARRAY),
                                                              program_address(kDyn64, "TailCaller"));
                                     })},
       R"line(FAIL symbols: DT_INIT_ARRAY[0] points at TailCaller)line"},
      // A relative relocation sets DT_INIT_ARRAY[0] to its addend, whatever the slot holds.
      {"RelativeRelocationSetsInitArrayToTailCaller", "symbols",
       FileEdit{wrong_under_its_name(kDyn64,
                                     [](ElfImage& i) {
                                       relocate_at(i, dynamic_value(i, DT_INIT_ARRAY));
                                       uint64_t entry = relocation_of(i, ".rela.dyn", "__gmon_start__");
                                       i.set_word(entry + 8, R_X86_64_RELATIVE, 8);
                                       i.set_word(entry + 16, program_address(kDyn64, "TailCaller"), 8);
                                     })},
       R"line(FAIL symbols: DT_INIT_ARRAY[0] points at TailCaller)line"},
      {"RelocationRewritesInitArray", "symbols",
       FileEdit{wrong_under_its_name(kDyn64, [](ElfImage& i) { relocate_at(i, dynamic_value(i, DT_INIT_ARRAY)); })},
       R"line(FAIL symbols: DT_INIT_ARRAY[0] at 0x403df8 is rewritten at load time by a R_X86_64_GLOB_DAT relocation for __gmon_start__)line"},
      {"InitArrayAtTailCallerStatic", "symbols",
       FileEdit{wrong_under_its_name(kStatic32,
                                     [](ElfImage& i) {
                                       set_pointer_at_address(i, i.section(".init_array").sh_addr,
                                                              program_address(kStatic32, "TailCaller"));
                                     })},
       R"line(FAIL symbols: .init_array[0] points at TailCaller)line"},
      {"FiniArrayAtTailCallerStaticByTwin", "symbols",
       FileEdit{wrong_under_its_name(kReduced64,
                                     [](ElfImage& i) {
                                       set_pointer_at_address(i, i.section(".fini_array").sh_addr,
                                                              program_address(kReduced64, "TailCaller"));
                                     })},
       R"line(FAIL symbols: .fini_array[0] points at TailCaller)line"},
      {"IrelativeResolverAtTailCallerStatic", "symbols",
       FileEdit{wrong_under_its_name(kStatic32,
                                     [](ElfImage& i) {
                                       GElf_Shdr rel = i.section(".rel.plt");
                                       set_pointer_at_address(i, word_at(i, rel.sh_offset, 4),
                                                              program_address(kStatic32, "TailCaller"));
                                     })},
       R"line(FAIL symbols: the resolver of the IRELATIVE relocation at 0x810b038 (.rel.plt) points at TailCaller)line"},
      // Symbols a debugger reads from a stripped file: a compressed table in
      // .gnu_debugdata, a symbol table under another name.
      {"MiniDebugInfo", "symbols",
       FileEdit{wrong_under_its_name(
           kDyn64, [](ElfImage& i) { rename_section(i, ".note.gnu.build-id", ".gnu_debugdata"); })},
       R"line(FAIL symbols: sections a debugger reads names from: .gnu_debugdata)line"},
      {"SymbolTableUnderAnotherNameStripped", "symbols", FileEdit{wrong_under_its_name(kDyn64, comment_as_symbol_table)},
       R"line(FAIL symbols: the file has a symbol table (.comment))line"},
  };
}

}  // namespace sample_test
