// What a category's list is scored against, taken from the facts: one item
// per function start, range, instruction, block, control-flow edge, call
// edge or non-returning function, each with what it is, the program function
// it belongs to and whether it lies only after a call that never returns;
// and the words for what lies at any address a list names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facts.h"
#include "score_categories.h"

namespace groundtruth {

struct TruthItem {
  uint64_t first = 0;   // the address, the start, or the FROM
  uint64_t second = 0;  // the end or the TO; 0 for one-address items
  std::string what;     // "main", "main +0x12", "main -> SwitchStatement (call)"
  std::optional<FunctionId> function;
  NoReturnClass after_noreturn = NoReturnClass::none;
  // Edges: the call sites that make it (a FROM listed as one of them reads as this edge).
  std::vector<uint64_t> sites;
};

// Sorted by (first, second), no two alike. Jump tables are scored apart.
std::vector<TruthItem> truth_items(const Facts& facts, ScoreCategory category, ScoreScope scope);

// What lies at `address`: "inside F +0x12", "in number +0x4", "in the fill
// after F", "between functions"; in the file scope the file's functions.
std::string describe_location(const Facts& facts, uint64_t address, ScoreScope scope = ScoreScope::program);
// A function's label for a function start, else describe_location.
std::string function_label(const Facts& facts, uint64_t address);
// "main +0xcb": a block or instruction by its function and offset.
std::string code_label(const Facts& facts, uint64_t address);

// The block holding `address`; null outside the program's code.
const BasicBlock* block_containing(const Facts& facts, uint64_t address);
// Whether `address` lies in code that runs only after a call that never returns.
NoReturnClass after_noreturn_at(const Facts& facts, uint64_t address);
NoReturnClass class_of(const std::optional<AfterNoReturn>& after);

}  // namespace groundtruth
