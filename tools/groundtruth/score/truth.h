// What a category's list is scored against, taken from the model: one item
// per function start, range, instruction, block, control-flow edge, jump
// table, call edge or non-returning function, each with what it is, the
// program function it belongs to and whether it lies only after a call that
// never returns; and the other addresses a list may name an item's first by.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "category.h"
#include "facts.h"

namespace groundtruth {

struct TruthItem {
  uint64_t first = 0;   // the address, the start, the FROM or the dispatch
  uint64_t second = 0;  // the end or the TO; 0 for items of one address and for jump tables
  std::string what;     // "main", "main +0x12", "main -> SwitchStatement (call)"
  std::optional<FunctionId> function;
  NoReturnClass after_noreturn = NoReturnClass::none;
  std::vector<uint64_t> targets;  // jump tables: the distinct targets, in address order
};

struct CategoryTruth {
  std::vector<TruthItem> items;  // by (first, second), no two alike
  // (address, first): a listed first address that reads as an item's first,
  // by address; none is itself a first it could be listed as.
  std::vector<std::pair<uint64_t, uint64_t>> aliases;
  // (address, why): first addresses a list may give that name something of
  // the truth that has nothing of this category to score (a symbol of no
  // size has a start, but no range); an item there is ignored, and named.
  std::vector<std::pair<uint64_t, std::string>> unscored;

  // The first `a` stands for, when it is an alias.
  std::optional<uint64_t> alias_of(uint64_t a) const;
  // Why an item at `a` has nothing to be scored against; null when it has.
  const std::string* unscored_at(uint64_t a) const;
};

// One truth function per category and scope (category_traits.cpp names them).
CategoryTruth program_starts(const Facts& facts);
CategoryTruth program_ranges(const Facts& facts);
CategoryTruth program_instructions(const Facts& facts);
CategoryTruth program_blocks(const Facts& facts);
CategoryTruth program_cfg_edges(const Facts& facts);
CategoryTruth program_jump_tables(const Facts& facts);
CategoryTruth program_call_edges(const Facts& facts);
CategoryTruth program_non_returning(const Facts& facts);
// The sound reading's: a block whose tail runs only after a call of a
// function without a return path ends at that call, its tail a block that
// a sound analysis does not reach; only the functions without a return path
// never return.
CategoryTruth program_blocks_sound(const Facts& facts);
CategoryTruth program_non_returning_sound(const Facts& facts);
CategoryTruth file_starts(const Facts& facts);
CategoryTruth file_ranges(const Facts& facts);

}  // namespace groundtruth
