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

// One operand of a decoded instruction; registers by their names ("edi").
struct Operand {
  enum class Kind { reg, imm, mem } kind = Kind::reg;
  std::string reg;
  int64_t imm = 0;
  std::string base;   // memory operands: "" when absent
  std::string index;  // "" when absent
  int scale = 1;
  int64_t disp = 0;
  unsigned size = 0;  // bytes
  friend bool operator==(const Operand&, const Operand&) = default;
};

// One decoded instruction (capstone, Intel syntax).
struct Instruction {
  uint64_t address = 0;
  unsigned size = 0;
  unsigned id = 0;  // capstone's x86_insn
  std::string mnemonic;
  std::string operands;
  std::vector<uint8_t> bytes;
  std::vector<Operand> ops;
  std::vector<std::string> regs_read;     // explicit and implicit
  std::vector<std::string> regs_written;  // explicit and implicit
  bool is_call = false;
  bool is_jump = false;         // conditional or not
  bool is_conditional = false;  // a conditional jump
  bool is_return = false;
  bool is_indirect = false;     // call or jump through a register or memory
  bool is_fill = false;         // a no-operation instruction of alignment fill
  std::optional<uint64_t> target;  // direct call or jump
  uint64_t next() const { return address + size; }
};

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

// A symbol as the file (or twin) lists it.
struct SymbolInfo {
  std::string name;
  uint64_t value = 0;
  uint64_t size = 0;
  std::string type;     // "FUNC", "OBJECT", "FILE", ...
  std::string binding;  // "GLOBAL", "LOCAL", "WEAK"
  std::string section;  // name of its section; "" for none or absolute
};

// A section, with its flags spelled out.
struct SectionInfo {
  std::string name;
  uint64_t address = 0;
  uint64_t size = 0;
  bool alloc = false;
  bool write = false;
  bool exec = false;
};

struct SegmentInfo {
  std::string type;  // "LOAD", "INTERP", "DYNAMIC", ...
  uint64_t vaddr = 0;
  uint64_t memory_size = 0;
  bool exec = false;
  bool write = false;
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
  std::string section;            // the section that holds the table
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

  // ELF structure of the file itself.
  unsigned elf_class = 0;  // 32 or 64
  unsigned machine = 0;    // EM_*
  unsigned elf_type = 0;   // ET_*
  bool little_endian = true;
  uint64_t entry = 0;
  std::vector<SectionInfo> sections;
  std::vector<SegmentInfo> segments;
  std::optional<std::string> interpreter;
  std::vector<std::string> needed;        // DT_NEEDED, in order
  std::vector<std::string> weak_imports;  // undefined weak dynamic symbols, sorted
  std::vector<std::string> dynamic_exports;  // defined dynamic symbols, sorted

  // Where the functions were found: "symbol table", "twin's symbol table",
  // or "call frames and entry code".
  std::string located_by;
  std::optional<uint64_t> main_from_entry;  // what the entry code hands the C library
  std::vector<SymbolInfo> program_symbols;  // the file's own symbols of program names
  std::vector<std::string> file_symbols;    // the file's own FILE symbols, in order
  std::vector<std::string> clone_symbols;   // "name.suffix" copies of program functions
  std::vector<std::string> names_in_bytes;  // program names found anywhere in the file's bytes
  std::vector<AddressRange> frame_entries;  // FDEs that touch the program's code span

  std::vector<Gap> gaps;  // in address order
  std::vector<OutsideTransfer> outside_transfers;  // in address order
};

const char* to_string(Arch arch);
const char* to_string(Linking linking);
const char* to_string(TransferKind kind);

}  // namespace groundtruth
