// A small made-up deliverable, found as a reading would find it and built by
// the model's own builder, so that its transfers, blocks and fill follow
// from its code as they do for a real file. i386 code:
//
//   main                0x1000  push ebp; call SwitchStatement (0x1001, 0x1006); pop ebp;
//                               jmp NonReturnCall1 (0x100c)                        -> 0x100e
//   SwitchStatement     0x1010  mov eax,[esp+4]; cmp eax,0x13 (0x1014); ja 0x102c;
//                               jmp [eax*4+0x2000] (0x1019, cases 0x1020 0x1027 0x1020);
//                       0x1020  call NonReturnCall1; jmp 0x102c
//                       0x1027  call 0x1041 (into NonReturnCall1); 0x102c ret      -> 0x102d
//   VariableNumberArgs  0x1030  call printf (0x3010); ret                          -> 0x1036
//   NonReturnCall1      0x1040  push ebp; call exit (0x3000, at 0x1041)            -> 0x1046
//   number              0x1050  20 bytes: 1 -2 3 17161 5
//
// with no-operation fill between the functions, and zeros from 0x104c to number.
// The file: .text at 0x1000 (file offset 0x200) and the C library's exit
// and printf in .plt at 0x3000, both executable, loaded from address 0; its
// symbol table lists the program's functions, exit and _exit at one start,
// printf, and _start of no size.
//
#pragma once

#include <cstdint>
#include <vector>

#include "build_settings.h"
#include "decoder.h"
#include "facts_builder.h"

namespace groundtruth {

inline std::vector<Instruction> synthetic_code(uint64_t at, std::vector<uint8_t> bytes) {
  return Decoder(Arch::i386).decode(bytes, at);
}

// The bytes between two pieces: no-operation fill up to `fill_end`, then
// zeros or not.
inline Gap gap_between(uint64_t start, uint64_t end, uint64_t fill_end, bool rest_zero) {
  Gap g;
  g.start = start;
  g.end = end;
  g.fill_end = fill_end;
  g.rest_zero = rest_zero;
  return g;
}

// A .comment string of `family`, as its compiler writes one; the made-up
// file's compiler is the build's family, whose settings the build recorded.
inline std::string example_compiler_comment(CompilerFamily family = build_compiler().family) {
  return family == CompilerFamily::gcc ? "GCC: (Example) 1.2.3" : "Example clang version 1.2.3";
}

inline Found synthetic_found() {
  using F = SampleFunction;
  Found f;
  f.file.path = "/somewhere/sample-synthetic";
  f.file.sha256 = "00ff";
  f.file.elf_class = 32;
  f.file.arch = Arch::i386;
  f.file.linking = Linking::dynamic_linked;
  f.file.has_symbol_table = true;
  f.file.imports = {"exit", "printf"};
  f.file.toolchain.compiler = {{example_compiler_comment()}, ".comment"};
  f.file.toolchain.linker = {{}, "the file records no assembler or linker version"};
  f.file.toolchain.c_library = {{"libc.so.6 GLIBC_2.0"}, "symbol versions needed"};
  f.file.sections = {{".text", 0x1000, 0x64, true, false, true, SectionKind::progbits, 0x200},
                     {".rodata", 0x2000, 0x50, true, false, false, SectionKind::progbits, 0x264},
                     {".plt", 0x3000, 0x20, true, false, true, SectionKind::progbits, 0x300}};
  f.file.segments = {{SegmentType::load, 0x0, true, false, 0, 0x3020, 0x3020}};
  f.located_by = LocatedBy::symbol_table;
  f.functions = {
      {F::main, 0x1000, 0x100e, AddressRange{0x1000, 0x100e},
       synthetic_code(0x1000, {0x55, 0xe8, 0x0a, 0, 0, 0, 0xe8, 0x05, 0, 0, 0, 0x5d, 0xeb, 0x32})},
      {F::SwitchStatement, 0x1010, 0x102d, std::nullopt,
       synthetic_code(0x1010, {0x8b, 0x44, 0x24, 0x04, 0x83, 0xf8, 0x13, 0x77, 0x13, 0xff, 0x24, 0x85, 0x00, 0x20,
                               0x00, 0x00, 0xe8, 0x1b, 0, 0, 0, 0xeb, 0x05, 0xe8, 0x15, 0, 0, 0, 0xc3})},
      {F::VariableNumberArgs, 0x1030, 0x1036, std::nullopt, synthetic_code(0x1030, {0xe8, 0xdb, 0x1f, 0, 0, 0xc3})},
      {F::NonReturnCall1, 0x1040, 0x1046, std::nullopt, synthetic_code(0x1040, {0x55, 0xe8, 0xba, 0x1f, 0, 0})},
  };
  f.number = NumberTable{0x1050, 20, {1, -2, 3, 17161, 5}};
  JumpTable table;
  table.dispatch = 0x1019;
  table.address = 0x2000;
  table.entry_size = 4;
  table.targets = {0x1020, 0x1027, 0x1020};
  table.section = ".rodata";
  table.bound_check = BoundCheck{0x1014, 0x102c};
  f.jump_tables = {table};
  f.gaps = {gap_between(0x100e, 0x1010, 0x1010, false), gap_between(0x102d, 0x1030, 0x1030, false),
            gap_between(0x1036, 0x1040, 0x1040, false), gap_between(0x1046, 0x1050, 0x104c, true)};
  f.library_functions = {{0x3000, "exit"}, {0x3010, "printf"}};
  f.library_entries = {0x3000, 0x3010};  // as the PLT places them
  f.frame_entries = {{0x1000, 0x100e}, {0x5000, 0x5010}};
  f.file_functions = {{0x1000, 0x100e, {"main"}},
                      {0x1010, 0x102d, {"SwitchStatement"}},
                      {0x1030, 0x1036, {"VariableNumberArgs"}},
                      {0x1040, 0x1046, {"NonReturnCall1"}},
                      {0x3010, 0x3018, {"printf"}},
                      {0x3000, 0x3008, {"exit", "_exit"}},
                      {0x3018, 0x3018, {"_start"}}};
  return f;
}

inline Facts synthetic_facts() { return build_facts(synthetic_found()); }

}  // namespace groundtruth
