// A small made-up deliverable: three functions with fill between them and a
// 20-byte `number` after the last, plus transfers of every kind, and the
// blocks, fill and library calls the manifest shows of them.
#pragma once

#include "facts.h"

namespace groundtruth {

// Builds a fresh set of facts by hand on each call, so a caller may change its copy without
// touching another test's. The addresses depend on each other: functions, fill and number together
// cover 0x1000 to 0x1064 without a gap, and ends are exclusive. Moving one address means moving
// its neighbours, the blocks and the expected results in the tests.
inline Facts synthetic_facts() {
  Facts f;
  f.file.path = "/somewhere/sample-synthetic";
  f.file.sha256 = "00ff";
  f.file.arch = Arch::i386;
  f.file.linking = Linking::dynamic_linked;
  f.file.has_symbol_table = true;
  f.functions = {
      {"main", "test.cpp", 0x1000, 0x100a, AddressRange{0x1000, 0x100a}},
      {"SwitchStatement", "indirect.cpp", 0x1010, 0x1031, std::nullopt},
      {"DataInText", "data.cpp", 0x1040, 0x1049, AddressRange{0x1040, 0x1049}},
  };
  // Five values of 4 bytes make the 20 bytes, so number ends at 0x1064.
  f.number = NumberTable{0x1050, 20, {1, -2, 3, 17161, 5}};
  // Address and size of each instruction: 2 + 5 + 3 bytes fill main up to 0x100a. SwitchStatement
  // gets none, so the instruction score knows four in all.
  f.functions[0].code = {{0x1000, 2}, {0x1002, 5}, {0x1007, 3}};
  f.functions[2].code = {{0x1040, 9}};
  // 0x1020 appears twice among the targets, so the table has two distinct ones.
  f.jump_tables = {{"SwitchStatement", 0x1017, 0x2000, 4, {0x1020, 0x1028, 0x1020}, ".rodata", BoundCheck{0x1012, 0x1028}}};
  f.blocks = {
      {0x1000, 0x100a, "main", {{0x1040, EdgeKind::tail_jump}}},
      {0x1010, 0x1015, "SwitchStatement", {{0x1028, EdgeKind::branch_taken}, {0x1015, EdgeKind::branch_not_taken}}},
      {0x1015, 0x1020, "SwitchStatement", {{0x1020, EdgeKind::switch_case}, {0x1028, EdgeKind::switch_case}}},
      {0x1020, 0x1028, "SwitchStatement", {{0x1031, EdgeKind::jump}}},
      {0x1028, 0x1031, "SwitchStatement", {{std::nullopt, EdgeKind::return_}}},
      {0x1040, 0x1049, "DataInText", {}},
  };
  f.fill = {{0x100a, 0x1010, "nop"}, {0x1031, 0x1040, "nop"}, {0x1049, 0x104c, "nop"}, {0x104c, 0x1050, "zero"}};
  f.data_in_code = {{0x1050, 0x1064, "number"}};
  f.non_returning = {"DataInText"};
  f.outside_transfers = {{0x1008, "main", 0x3000, "exit", false, false}, {0x1030, "SwitchStatement", 0x1041, "DataInText", false, true}};
  // Two calls from main to SwitchStatement make one scored edge, and the exit call makes none,
  // which leaves three.
  f.transfers = {
      {0x1002, "main", "SwitchStatement", TransferKind::call},
      {0x1004, "main", "SwitchStatement", TransferKind::call},
      {0x1006, "main", "DataInText", TransferKind::tail_jump},
      {0x1008, "main", "exit", TransferKind::exit_call},
      {0x1025, "SwitchStatement", "DataInText", TransferKind::noreturn_call},
  };
  f.file.imports = {"exit", "printf"};
  f.file.toolchain.compiler = {{"GCC: (Example) 1.2.3"}, ".comment"};
  f.file.toolchain.linker = {{}, "the file records no assembler or linker version"};
  f.file.toolchain.c_library = {{"libc.so.6 GLIBC_2.0"}, "symbol versions needed"};
  return f;
}

}  // namespace groundtruth
