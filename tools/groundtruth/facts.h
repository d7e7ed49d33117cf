// What groundtruth knows about one deliverable: every fact derived once from
// the file (and, for a stripped file, from its unstripped twin). Every verb
// (check, describe, score, graph) is a view of these facts; none re-reads the
// file on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace groundtruth {

enum class Arch { i386, x86_64 };
enum class Linking { static_linked, dynamic_linked };

struct AddressRange {
  uint64_t start = 0;
  uint64_t end = 0;  // one past the last byte
  friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

// One of the program's own functions.
struct Function {
  std::string name;    // exact symbol name, e.g. "TailCaller"
  std::string source;  // source file it comes from, e.g. "tailcalls.cpp"
  uint64_t start = 0;
  uint64_t end = 0;                 // one past its last instruction (fill excluded)
  std::optional<AddressRange> fde;  // its call-frame entry, where there is one
};

// The table `number` inside the code section.
struct NumberTable {
  uint64_t address = 0;
  uint64_t size = 0;
  std::vector<int32_t> values;  // read through its absolute address
};

// A table of code addresses that an indirect jump dispatches through.
struct JumpTable {
  std::string function;  // the function holding the dispatch
  uint64_t dispatch = 0;  // address of the indirect jump
  uint64_t address = 0;   // address of the table
  unsigned entry_size = 0;
  std::vector<uint64_t> targets;  // in case order
};

enum class TransferKind {
  call,           // an ordinary call between program functions
  tail_jump,      // a jump to the start of another program function
  exit_call,      // a call of the C library's exit
  noreturn_call,  // a call of a function that never returns; caller code follows it
};

// A call or jump from a program function to a program function or to exit.
struct Transfer {
  uint64_t at = 0;  // address of the instruction
  std::string from;
  std::string to;  // a program function's name, or "exit"
  TransferKind kind = TransferKind::call;
};

// What the file itself records about one tool that produced it.
struct ToolEvidence {
  std::vector<std::string> recorded;  // the strings as recorded; empty when the file has none
  std::string read_from;              // where they were read, or that the file holds none
};

struct Toolchain {
  ToolEvidence compiler;   // the compilers' identification strings
  ToolEvidence linker;     // the assembler's or linker's, when it leaves one
  ToolEvidence c_library;  // a version string, or the symbol versions the file needs
};

struct Facts {
  std::string path;
  std::string sha256;  // of the file's bytes, lower-case hex
  Arch arch = Arch::x86_64;
  Linking linking = Linking::dynamic_linked;
  bool symbols_kept = false;  // the file itself has a symbol table
  bool reduced = false;       // the reduced variant (no VariableNumberArgs, no hard pair)

  std::vector<Function> functions;  // the program's functions, in address order
  std::optional<NumberTable> number;
  std::vector<JumpTable> jump_tables;
  std::vector<Transfer> transfers;  // in address order
  std::vector<std::string> imports;  // dynamic symbols imported, sorted; empty when static
  Toolchain toolchain;
};

const char* to_string(Arch arch);
const char* to_string(Linking linking);
const char* to_string(TransferKind kind);

}  // namespace groundtruth
