// The sample program as found in one file: what the reader read of the file
// (`file`), and what it means for the program, derived once from it (and,
// for a stripped file, from its unstripped twin). Every verb (check,
// describe, score, graph) is a view of these facts; none re-reads the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deliverable_identities.h"
#include "elf_file.h"
#include "file_structure.h"
#include "instruction.h"
#include "machine.h"

namespace groundtruth {

// One of the program's own functions.
struct Function {
  std::string name;    // exact symbol name, e.g. "TailCaller"; "" when unknown
  std::string source;  // source file it comes from, e.g. "tailcalls.cpp"
  uint64_t start = 0;
  uint64_t end = 0;                 // one past its last instruction (fill excluded)
  std::optional<AddressRange> fde;  // its call-frame entry, where there is one
  std::vector<Instruction> code;    // decoded from start to end
};

// The bytes between the end of one program function and the next piece
// (function or `number`): alignment fill, and in the reduced variant zeros.
struct Gap {
  std::string after;   // the function it follows
  std::string before;  // the next function, or "number"
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t fill_end = 0;       // the no-operation fill runs from start to here
  bool rest_zero = false;      // the bytes from fill_end to end are all zero
};

// A symbol of one of the program's names, as the file (or twin) lists it.
struct SymbolInfo {
  std::string name;
  uint64_t value = 0;
  uint64_t size = 0;
  SymbolType type = SymbolType::none;
  SymbolBinding binding = SymbolBinding::local;
  std::string section;  // name of its section; "" for none or absolute
};

// The table `number` inside the code section.
struct NumberTable {
  uint64_t address = 0;
  uint64_t size = 0;
  std::vector<int32_t> values;  // read through its absolute address
};

// The comparison that keeps a switch's index inside its table, and where the
// conditional jump after it goes for an index past the last case.
struct BoundCheck {
  uint64_t at = 0;  // address of the comparison
  uint64_t default_target = 0;
};

// A table of code addresses that an indirect jump dispatches through.
struct JumpTable {
  std::string function;  // the function holding the dispatch
  uint64_t dispatch = 0;  // address of the indirect jump
  uint64_t address = 0;   // address of the table
  unsigned entry_size = 0;
  std::vector<uint64_t> targets;  // in case order
  std::string section;            // the section that holds the table
  std::optional<BoundCheck> bound_check;
};

enum class TransferKind {
  call,           // an ordinary call between program functions
  tail_jump,      // a jump to the start of another program function
  exit_call,      // a call of the C library's exit
  noreturn_call,  // a call of a function that never returns; caller code follows it
};
const char* to_string(TransferKind kind);

// A call or jump from a program function to a program function or to exit.
struct Transfer {
  uint64_t at = 0;  // address of the instruction
  std::string from;
  std::string to;  // a program function's name, or "exit"
  TransferKind kind = TransferKind::call;
  uint64_t target = 0;
  bool by_jump = false;  // made with a jump instruction rather than a call
};

// A direct call or jump from program code to code outside the program's
// functions (the C library), or into the middle of another program function.
struct OutsideTransfer {
  uint64_t at = 0;
  std::string from;
  uint64_t target = 0;
  std::string to;  // the C library function, "" when unknown, or the program function entered
  bool by_jump = false;
  bool into_program = false;  // lands inside another program function, not at its start
};

// How control leaves a basic block.
enum class EdgeKind {
  branch_taken,      // a conditional jump, taken
  branch_not_taken,  // a conditional jump, not taken: the next instruction
  jump,              // an unconditional direct jump inside the function
  switch_case,       // an indirect jump, to one target of its table
  tail_jump,         // a jump to code outside the function (another function's start)
  return_,           // a return to the caller; no target
  fall_through,      // the next instruction starts another block
};
const char* to_string(EdgeKind kind);

struct BlockEdge {
  std::optional<uint64_t> to;  // none for a return
  EdgeKind kind = EdgeKind::fall_through;
};

// A run of instructions entered only at its first and left only after its
// last. A block ends at a jump, a conditional jump, an indirect jump, a
// return, or a call of exit (no successors: it never returns); an ordinary
// call, a call of a nonret function among them, does not end it. A block also
// ends before every branch target and table target of its function.
struct BasicBlock {
  uint64_t start = 0;
  uint64_t end = 0;  // one past its last instruction
  std::string function;
  std::vector<BlockEdge> successors;
};

// Bytes between the program's pieces that are not code.
struct FillRange {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string kind;  // "nop" (no-operation instructions), "zero", or "other"
};

// Data placed among the program's code.
struct DataInCode {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string name;
};

struct Facts {
  FileStructure file;  // what the file shows, knowing nothing of the program

  // The deliverable the file must be: named on the command line, or by the
  // file's own name; none when neither is one of the deliverables' names, and
  // the file is checked as what it is.
  std::optional<Deliverable> expected;
  std::string expected_by;  // "--deliverable" or "file name"; "" for none

  // Where the functions were found: "symbol table", "twin's symbol table",
  // or "call frames, entry code and the code's calls".
  std::string located_by;
  // What a stripped file's structure lacked to lead to the sample; empty
  // when its functions are named.
  std::vector<std::string> naming_problems;
  bool reduced = false;  // the reduced variant (no VariableNumberArgs, no hard pair)
  std::optional<uint64_t> main_from_entry;  // what the entry code hands the C library

  std::vector<Function> functions;  // the program's functions, in address order
  std::optional<NumberTable> number;
  std::vector<JumpTable> jump_tables;
  std::vector<Transfer> transfers;  // in address order
  std::vector<OutsideTransfer> outside_transfers;  // in address order
  std::vector<Gap> gaps;  // in address order
  std::vector<AddressRange> frame_entries;  // FDEs that touch the program's code span
  std::vector<BasicBlock> blocks;            // every function's code, in address order
  std::vector<FillRange> fill;               // in address order
  std::vector<DataInCode> data_in_code;      // in address order
  std::vector<std::string> non_returning;    // functions that never return to their callers

  // What the file's own symbols and bytes hold of the program's names.
  std::vector<SymbolInfo> program_symbols;  // the file's own symbols of program names
  std::vector<std::string> clone_symbols;   // "name.suffix" copies of program functions
  std::vector<std::string> names_in_bytes;  // program names found anywhere in the file's bytes
};

}  // namespace groundtruth
