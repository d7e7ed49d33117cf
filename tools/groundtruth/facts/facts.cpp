#include "facts.h"

#include <algorithm>

#include "text.h"

namespace groundtruth {

std::string unnamed_function_label(uint64_t start) { return "the function at " + hex(start); }

std::string Function::name() const { return sample ? name_of(*sample) : ""; }

std::string Function::label() const { return sample ? name_of(*sample) : unnamed_function_label(start); }

std::string Function::source() const { return sample ? source_of(*sample) : ""; }

std::optional<std::size_t> Function::instruction_at(uint64_t address) const {
  auto it = std::lower_bound(code.begin(), code.end(), address,
                             [](const Instruction& in, uint64_t a) { return in.address < a; });
  if (it == code.end() || it->address != address) return std::nullopt;
  return static_cast<std::size_t>(it - code.begin());
}

bool Facts::named() const {
  return naming_problems_.empty() &&
         std::any_of(functions_.begin(), functions_.end(), [](const Function& f) { return f.sample.has_value(); });
}

const Function* Facts::function(SampleFunction f) const {
  for (const auto& fn : functions_)
    if (fn.sample == f) return &fn;
  return nullptr;
}

const Function* Facts::function_containing(uint64_t address) const {
  for (const auto& fn : functions_)
    if (fn.contains(address)) return &fn;
  return nullptr;
}

const Function* Facts::function_starting_at(uint64_t address) const {
  for (const auto& fn : functions_)
    if (fn.start == address) return &fn;
  return nullptr;
}

const JumpTable* Facts::switch_table() const {
  const Function* sw = function(SampleFunction::SwitchStatement);
  const JumpTable* found = nullptr;
  for (const auto& t : jump_tables_) {
    if (sw == nullptr || t.function != sw->id) continue;
    if (found != nullptr) return nullptr;
    found = &t;
  }
  return found;
}

const Gap* Facts::gap_between(const Piece& after, const Piece& before) const {
  for (const auto& g : gaps_)
    if (g.after.function == after.function && g.before.function == before.function) return &g;
  return nullptr;
}

bool Facts::is_jump_target(uint64_t address) const {
  return std::binary_search(jump_targets_.begin(), jump_targets_.end(), address);
}

std::string Facts::label(const Piece& piece) const {
  return piece.function ? function(*piece.function).label() : "number";
}

std::string Facts::target_label(const Transfer& t) const {
  if (t.to) return function(*t.to).label();
  return t.library.empty() ? hex(t.target) : t.library;
}

const char* to_string(LocatedBy by) {
  switch (by) {
    case LocatedBy::nothing: return "nothing";
    case LocatedBy::symbol_table: return "symbol table";
    case LocatedBy::twin_symbol_table: return "twin's symbol table";
    case LocatedBy::structure: return "call frames, entry code and the code's calls";
  }
  return "?";
}

const char* to_string(ExpectedBy by) { return by == ExpectedBy::option ? "--deliverable" : "file name"; }

const char* to_string(TransferKind kind) {
  switch (kind) {
    case TransferKind::call: return "call";
    case TransferKind::tail_jump: return "tail-jump";
    case TransferKind::noreturn_call: return "noreturn-call";
    case TransferKind::exit_call: return "exit-call";
    case TransferKind::library_call: return "library-call";
    case TransferKind::into_function: return "into-function";
  }
  return "?";
}

const char* to_string(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::branch_taken: return "branch-taken";
    case EdgeKind::branch_not_taken: return "branch-not-taken";
    case EdgeKind::jump: return "jump";
    case EdgeKind::switch_case: return "switch-case";
    case EdgeKind::tail_jump: return "tail-jump";
    case EdgeKind::return_: return "return";
    case EdgeKind::fall_through: return "fall-through";
  }
  return "?";
}

const char* to_string(FillKind kind) {
  switch (kind) {
    case FillKind::nop: return "nop";
    case FillKind::zero: return "zero";
    case FillKind::other: return "other";
  }
  return "?";
}

}  // namespace groundtruth
