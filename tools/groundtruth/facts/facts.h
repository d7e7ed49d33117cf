// The sample program as found in one file: what the reader read of the file
// (`file()`), and each of the program's functions as an object with an
// identity that owns its range, its decoded code, its call-frame entry, its
// calls and its blocks. Built once by build_facts (facts_builder.h), which
// derives everything that follows from what was found, then only read: every
// verb (check, describe, score, graph) is a view of it; none re-reads the
// file or decodes code again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "deliverable_identities.h"
#include "fault.h"
#include "file_structure.h"
#include "instruction.h"
#include "machine.h"
#include "program.h"
#include "symbol.h"

namespace groundtruth {

// A function's place among the functions found, in address order: a type of
// its own, so that no other count or index passes for one.
enum class FunctionId : std::size_t {};
constexpr std::size_t index_of(FunctionId id) { return static_cast<std::size_t>(id); }

// How the program's functions were found.
enum class LocatedBy { nothing, symbol_table, twin_symbol_table, structure };
// Whence the deliverable the file must be: the command line or the file's name.
enum class ExpectedBy { option, file_name };

// What a direct call or jump from a program function reaches.
enum class TransferKind {
  call,           // an ordinary call of another program function's start
  tail_jump,      // a jump to the start of another program function
  noreturn_call,  // a call of a function that never returns; caller code follows it
  exit_call,      // a call (or jump) of the C library's exit
  library_call,   // a call or jump of other code outside the program (the C library)
  into_function,  // a call or jump into the middle of another program function
};

struct Transfer {
  uint64_t at = 0;  // address of the instruction
  FunctionId from{};
  TransferKind kind = TransferKind::call;
  uint64_t target = 0;
  bool by_jump = false;  // made with a jump instruction rather than a call
  // The program function reached (call, tail_jump, noreturn_call, into_function).
  std::optional<FunctionId> to;
  // The C library function reached (exit_call, library_call); "" when unknown.
  std::string library;
  // Between program functions or to exit: what the manifest lists as a transfer.
  bool between_program_functions() const { return kind != TransferKind::library_call && kind != TransferKind::into_function; }
  // To the start of another program function: a call graph's edge.
  bool to_function_start() const {
    return kind == TransferKind::call || kind == TransferKind::tail_jump || kind == TransferKind::noreturn_call;
  }
  // To the C library, exit among it.
  bool to_library() const { return kind == TransferKind::exit_call || kind == TransferKind::library_call; }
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

struct BlockEdge {
  std::optional<uint64_t> to;  // none for a return
  EdgeKind kind = EdgeKind::fall_through;
};

// A run of instructions entered only at its first and left only after its
// last. A block ends at a jump, a conditional jump, an indirect jump, a
// return, an instruction after which execution cannot go on (ud2, hlt, int3:
// no successors), or a call of exit (no successors: it never returns); an
// ordinary call, a call of a nonret function among them, does not end it. A
// block also ends before every branch target and table target of its function.
// Code of a block that runs only after a call that never returns: from
// `from` (the block's start when it is all such code) to the block's end.
// `sound` when a sound analysis of the code finds that too, since every
// callee on the way has no path to a return at all (or is exit); otherwise
// only the program's run-time truth says so (the callee has a return path
// that the program's arguments never take).
struct AfterNoReturn {
  uint64_t from = 0;
  bool sound = false;
  friend bool operator==(const AfterNoReturn&, const AfterNoReturn&) = default;
};

struct BasicBlock {
  uint64_t start = 0;
  uint64_t end = 0;  // one past its last instruction
  FunctionId function{};
  std::vector<BlockEdge> successors;
  // None when the whole block runs without passing a call that never returns.
  std::optional<AfterNoReturn> only_after_noreturn_call;
};

// The stack pointer's depth below the one the function was entered with at
// code[i], and the depth at which the frame pointer took it; each none where
// the stack moves in a way not followed here or paths bring different values.
struct StackState {
  std::optional<int64_t> depth;
  std::optional<int64_t> frame;
  friend bool operator==(const StackState&, const StackState&) = default;
};

struct Function {
  FunctionId id{};
  std::optional<SampleFunction> sample;  // which of the sample's functions; none when unnamed
  uint64_t start = 0;
  uint64_t end = 0;                 // one past its last instruction (fill excluded)
  std::optional<AddressRange> fde;  // its call-frame entry, where there is one
  std::vector<Instruction> code;    // decoded from start to end
  // Its direct calls and jumps out of itself and its calls of itself, in
  // address order.
  std::vector<Transfer> transfers;
  std::vector<BasicBlock> blocks;   // in address order
  // Whether a return is reached from its entry on some path of its code,
  // where calls of exit and of functions without such a path end a path:
  // what a sound analysis of the code can show. The program's run-time
  // truth (never_returns) may still say that it never returns.
  bool has_return_path = true;
  // The stack before each instruction of `code` (none where no path reaches it).
  std::vector<std::optional<StackState>> stack;

  bool is(SampleFunction f) const { return sample == f; }
  // The symbol name; "" when unnamed.
  std::string name() const;
  // The name, or "the function at 0x401150".
  std::string label() const;
  // The source file it comes from; "" when unnamed.
  std::string source() const;
  bool contains(uint64_t address) const { return address >= start && address < end; }
  // The index into `code` of the instruction that starts at `address`.
  std::optional<std::size_t> instruction_at(uint64_t address) const;
  // The transfer made by the instruction at `at`; null when none is.
  const Transfer* transfer_at(uint64_t at) const;
  // The index into `blocks` of the block that starts at `start`.
  std::optional<std::size_t> block_at(uint64_t start) const;
  // The block whose instructions hold `address`; null where none does.
  const BasicBlock* block_containing(uint64_t address) const;
};

// Items each function holds (its transfers, its blocks), seen across all
// functions in one order without a second copy: each place names the
// function and the item's index in it.
struct ItemPlace {
  FunctionId function{};
  std::size_t index = 0;
};

template <typename T>
class AcrossFunctions {
 public:
  using Items = const std::vector<T> Function::*;

  AcrossFunctions(const std::vector<Function>& functions, const std::vector<ItemPlace>& order, Items items)
      : functions_(&functions), order_(&order), items_(items) {}

  std::size_t size() const { return order_->size(); }
  bool empty() const { return order_->empty(); }
  const T& operator[](std::size_t i) const { return item(*functions_, (*order_)[i], items_); }

  // Holds what it reads through, not the view, so that it outlives the view.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;
    iterator() = default;
    iterator(const std::vector<Function>* functions, const ItemPlace* place, Items items)
        : functions_(functions), place_(place), items_(items) {}
    reference operator*() const { return item(*functions_, *place_, items_); }
    pointer operator->() const { return &**this; }
    iterator& operator++() {
      ++place_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++place_;
      return was;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.place_ == b.place_; }

   private:
    const std::vector<Function>* functions_ = nullptr;
    const ItemPlace* place_ = nullptr;
    Items items_ = nullptr;
  };
  iterator begin() const { return {functions_, order_->data(), items_}; }
  iterator end() const { return {functions_, order_->data() + order_->size(), items_}; }

 private:
  static const T& item(const std::vector<Function>& functions, const ItemPlace& p, Items items) {
    return (functions[index_of(p.function)].*items)[p.index];
  }

  const std::vector<Function>* functions_;
  const std::vector<ItemPlace>* order_;
  Items items_;
};

// The table `number` inside the code section.
struct NumberTable {
  uint64_t address = 0;
  uint64_t size = 0;
  std::vector<int32_t> values;  // read through its absolute address
  uint64_t end() const { return address + size; }
};

// The comparison that keeps a switch's index inside its table, and where the
// conditional jump after it goes for an index past the last case.
struct BoundCheck {
  uint64_t at = 0;  // address of the comparison
  uint64_t default_target = 0;
};

// A table of code addresses that an indirect jump dispatches through.
struct JumpTable {
  FunctionId function{};  // the function holding the dispatch
  uint64_t dispatch = 0;    // address of the indirect jump
  uint64_t address = 0;     // address of the table
  unsigned entry_size = 0;
  std::vector<uint64_t> targets;  // in case order
  std::string section;            // the section that holds the table; "" for none
  std::optional<BoundCheck> bound_check;
};

// One of the program's pieces in the code: a function, or `number`.
struct Piece {
  std::optional<FunctionId> function;  // none: number
  bool is_number() const { return !function; }
};

// The bytes between the end of one piece and the next, in one section:
// alignment fill, and in the reduced variant zeros.
struct Gap {
  Piece after;
  Piece before;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t fill_end = 0;   // the no-operation fill runs from start to here
  bool rest_zero = false;  // the bytes from fill_end to end are all zero
};

enum class FillKind { nop, zero, other };

// Bytes between the program's pieces that are not code.
struct FillRange {
  uint64_t start = 0;
  uint64_t end = 0;
  FillKind kind = FillKind::nop;
};

// A symbol of one of the program's names, as the file lists it, with the
// name of its section ("" for none or absolute).
struct ProgramSymbol {
  ElfSymbol symbol;
  std::string section;
};

// Whence the file's functions come: its own symbol table, its twin's, or,
// for a stripped file given alone, its call-frame entries.
enum class FileFunctionsFrom { symbol_table, twin_symbol_table, call_frames };

// A function of the file's executable sections, the C library's and the
// start-up code's among them.
struct FileFunction {
  uint64_t start = 0;
  uint64_t end = 0;                // start plus the largest size given; start for a symbol of no size
  std::vector<std::string> names;  // every function symbol at start, in the table's order; none from call frames
  std::optional<FunctionId> program;  // the program's function that starts here
  std::string label;                  // the first name, the program function's, or "the function at 0x..."
  bool contains(uint64_t address) const { return address >= start && address < end; }
};

// The part of what the reading found (Found, facts_builder.h) that the model
// (Facts) keeps as it was found: the file's structure and everything else
// besides the functions and what is derived from them.
struct KeptAsFound {
  FileStructure file;
  // The deliverable the file must be, and whence that came; none when no
  // deliverable's name names it.
  std::optional<Deliverable> expected;
  ExpectedBy expected_by = ExpectedBy::file_name;
  LocatedBy located_by = LocatedBy::nothing;
  // What a stripped file's structure lacked to lead to the sample: faults
  // of its naming.
  std::vector<Fault> naming_problems;
  // Where the code's structure alone does not lead to the names the symbols
  // give, for functions named by symbols: faults of its structure.
  std::vector<Fault> structure_problems;
  std::optional<uint64_t> main_from_entry;
  std::optional<NumberTable> number;
  std::vector<ProgramSymbol> program_symbols;
  std::vector<std::string> clone_symbols;   // "name.suffix" copies of program functions
  std::vector<std::string> names_in_bytes;  // program names found anywhere in the file's bytes
};

class Facts {
 public:
  const FileStructure& file() const { return kept_.file; }

  // The deliverable the file must be: named on the command line, or by the
  // file's own name; none when neither is one of the deliverables' names, and
  // the file is checked as what it is.
  const std::optional<Deliverable>& expected() const { return kept_.expected; }
  ExpectedBy expected_by() const { return kept_.expected_by; }

  LocatedBy located_by() const { return kept_.located_by; }
  // What a stripped file's structure lacked to lead to the sample; empty
  // when its functions are named.
  const std::vector<Fault>& naming_problems() const { return kept_.naming_problems; }
  // Where the code's structure alone does not lead to the names that
  // symbols (the file's own or its twin's) give; empty when it agrees, and
  // for a file named by its structure.
  const std::vector<Fault>& structure_problems() const { return kept_.structure_problems; }
  // Whether the functions are the sample's, named: no naming problem, and a
  // function found under one of the sample's names.
  bool named() const;
  // The reduced variant (no VariableNumberArgs, no hard pair).
  bool reduced() const { return reduced_; }
  // What the entry code hands the C library as main.
  const std::optional<uint64_t>& main_from_entry() const { return kept_.main_from_entry; }

  // The program's functions, in address order; a FunctionId indexes them.
  const std::vector<Function>& functions() const { return functions_; }
  const Function& function(FunctionId id) const { return functions_.at(index_of(id)); }
  // The function found as one of the sample's; null when there is none.
  const Function* function(SampleFunction f) const;
  // The function whose range holds `address`; null outside them all.
  const Function* function_containing(uint64_t address) const;
  // The block of that function that holds `address`; null where none does.
  const BasicBlock* block_containing(uint64_t address) const;
  // The function that starts at `address`; null when none does.
  const Function* function_starting_at(uint64_t address) const;

  const std::optional<NumberTable>& number() const { return kept_.number; }
  const std::vector<JumpTable>& jump_tables() const { return jump_tables_; }
  // The table SwitchStatement dispatches through; null when it has none or
  // more than one.
  const JumpTable* switch_table() const;
  // Every function's transfers, in address order.
  AcrossFunctions<Transfer> transfers() const { return {functions_, transfer_order_, &Function::transfers}; }
  // Every function's blocks, function by function.
  AcrossFunctions<BasicBlock> blocks() const { return {functions_, block_order_, &Function::blocks}; }
  const std::vector<Gap>& gaps() const { return gaps_; }
  // The gap between two pieces; null when they do not follow each other.
  const Gap* gap_between(const Piece& after, const Piece& before) const;
  // Every byte of the gaps that is not code: the no-operation fill, then
  // zeros or anything else up to the next piece.
  const std::vector<FillRange>& fill() const { return fill_; }
  // Every direct jump target of the program's functions.
  bool is_jump_target(uint64_t address) const;
  // How many branch, jump, call and table targets land in the program's
  // pieces, and each of them that no instruction of the code there starts
  // at, said in a line (targets.h); empty when every one starts one.
  std::size_t targets_in_program() const { return targets_in_program_; }
  const std::vector<std::string>& misplaced_targets() const { return misplaced_targets_; }
  // The call-frame entries that touch the program's code span.
  const std::vector<AddressRange>& frame_entries() const { return frame_entries_; }

  // Every function of the file's executable sections, in address order, and
  // whence they come.
  const std::vector<FileFunction>& file_functions() const { return file_functions_; }
  FileFunctionsFrom file_functions_from() const { return file_functions_from_; }
  // The file function whose range holds `address`; null where none does.
  const FileFunction* file_function_containing(uint64_t address) const;

  // What the file's own symbols and bytes hold of the program's names.
  const std::vector<ProgramSymbol>& program_symbols() const { return kept_.program_symbols; }
  const std::vector<std::string>& clone_symbols() const { return kept_.clone_symbols; }
  const std::vector<std::string>& names_in_bytes() const { return kept_.names_in_bytes; }

  // A piece by name: "number", or the function's label.
  std::string label(const Piece& piece) const;
  // What a transfer reaches: a function's name, "exit", a C library name,
  // or the target's address when nothing names it.
  std::string target_label(const Transfer& t) const;

 private:
  friend Facts build_facts(struct Found found);

  KeptAsFound kept_;
  bool reduced_ = false;
  std::vector<Function> functions_;
  // Each function's end, or a greater one before it: the first function
  // whose range holds an address is the first whose entry here passes it.
  std::vector<uint64_t> furthest_end_;
  std::vector<JumpTable> jump_tables_;
  std::vector<ItemPlace> transfer_order_;
  std::vector<ItemPlace> block_order_;
  std::vector<Gap> gaps_;
  std::vector<FillRange> fill_;
  std::vector<uint64_t> jump_targets_;  // sorted
  std::size_t targets_in_program_ = 0;
  std::vector<std::string> misplaced_targets_;
  std::vector<AddressRange> frame_entries_;
  std::vector<FileFunction> file_functions_;
  FileFunctionsFrom file_functions_from_ = FileFunctionsFrom::symbol_table;
};

// The names the text and JSON views give the model's kinds, in one place.
const char* to_string(LocatedBy by);      // "symbol table", ...
const char* to_string(ExpectedBy by);     // "--deliverable", "file name"
const char* to_string(TransferKind kind);  // "call", "tail-jump", ...
const char* to_string(EdgeKind kind);      // "branch-taken", ...
const char* to_string(FillKind kind);      // "nop", "zero", "other"
const char* to_string(FileFunctionsFrom from);  // "symbol table", "twin's symbol table", "call-frame entries"
// "the function at 0x401150": how a function without a name is called.
std::string unnamed_function_label(uint64_t start);

}  // namespace groundtruth
