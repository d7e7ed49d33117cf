/*
 * Answers questions about a score category from a constant table with one row per category.
 * Lookups by category index the table with the enum's value, so swapping two rows would silently
 * give each category the other's traits; the compile-time check compares only the number of rows.
 * Lookups by name scan the rows instead. The functions after the table read fields of a row, and
 * truth_of calls the truth function that the row points to.
 */
#include "category_traits.h"

#include <cstdint>

namespace groundtruth {

namespace {

// Applied per item, so two call sites in one function that call the same callee become one edge
// once both read as the caller's start.
constexpr AliasReading kCallSites = {AliasReading::per_item, "from_call_sites", "read as their caller's edges: ",
                                     " lines whose FROM is a call site (FROM is the calling function's start)"};
// Applied per line, before grouping, because an item is a dispatch with its whole target set: the
// key must be settled before lines are gathered under it.
constexpr AliasReading kTableAddresses = {AliasReading::per_line, "keyed_by_table_address", "read as their dispatch's: ",
                                          " lines keyed by the table's address (the key is the indirect jump's address)"};

// clang-format off
const CategoryTraits kTraits[] = {
  // category                     name             JSON name        a line holds
  //   second field               per function  program truth             file truth
  //   a false item lies          marks                        alias
  //   sound truth (none: the program truth, its code after calls that never return unreached)
  {ScoreCategory::starts,         "starts",        "starts",        "one address",
     SecondField::none,           false,        program_starts,           file_starts,
     FalseWhere::location,        NoReturnMarks::after_call,   {},
     nullptr},
  {ScoreCategory::ranges,         "ranges",        "ranges",        "a start and an end",
     SecondField::end,            false,        program_ranges,           file_ranges,
     FalseWhere::location,        NoReturnMarks::after_call,   {},
     nullptr},
  {ScoreCategory::instructions,   "instructions",  "instructions",  "one address",
     SecondField::none,           true,         program_instructions,     nullptr,
     FalseWhere::code,            NoReturnMarks::after_call,   {},
     nullptr},
  {ScoreCategory::blocks,         "blocks",        "blocks",        "a block's start, or its start and end",
     SecondField::optional_end,   true,         program_blocks,           nullptr,
     FalseWhere::block,           NoReturnMarks::after_call,   {},
     program_blocks_sound},
  {ScoreCategory::cfg_edges,      "cfg-edges",     "cfg_edges",     "a block's start and the start of its successor",
     SecondField::to,             true,         program_cfg_edges,        nullptr,
     FalseWhere::block_to_block,  NoReturnMarks::after_call,   {},
     nullptr},
  {ScoreCategory::jump_tables,    "jump-tables",   "jump-tables",   "an indirect jump and its targets",
     SecondField::targets,        false,        program_jump_tables,      nullptr,
     FalseWhere::code,            NoReturnMarks::after_call,   kTableAddresses,
     nullptr},
  {ScoreCategory::edges,          "edges",         "edges",         "a caller's start and a callee's start",
     SecondField::to,             true,         program_call_edges,       nullptr,
     FalseWhere::caller_callee,   NoReturnMarks::after_call,   kCallSites,
     nullptr},
  {ScoreCategory::non_returning,  "non-returning", "non-returning", "one address",
     SecondField::none,           false,        program_non_returning,    nullptr,
     FalseWhere::location,        NoReturnMarks::return_path,  {},
     program_non_returning_sound},
};
// clang-format on
static_assert(std::size(kTraits) == std::size(kScoreCategories));

}  // namespace

const char* to_string(ScoreScope scope) { return scope == ScoreScope::program ? "program" : "file"; }
const char* to_string(ScoreReading reading) { return reading == ScoreReading::sound ? "sound" : "run-time"; }

// The rows stand in the enum's order, so that a category is its row's index.
const CategoryTraits& traits(ScoreCategory category) { return kTraits[static_cast<std::size_t>(category)]; }

// Matches the whole name, case included, against the hyphenated option name and not the JSON one:
// "cfg-edges" is found, "cfg_edges" gives nullopt.
std::optional<ScoreCategory> score_category_named(const std::string& name) {
  for (const auto& t : kTraits)
    if (name == t.name) return t.category;
  return std::nullopt;
}

const char* to_string(ScoreCategory category) { return traits(category).name; }
std::string json_name(ScoreCategory category) { return traits(category).json_name; }
bool has_file_scope(ScoreCategory category) { return traits(category).file_truth != nullptr; }

// Blocks count even though a line may omit the end; an edge's TO and a jump's targets are not
// ends.
bool has_ends(ScoreCategory category) {
  SecondField second = traits(category).second;
  return second == SecondField::end || second == SecondField::optional_end;
}

// The two numbers bound how many addresses a line holds, and the final flag is true for the same
// categories as has_ends.
ListShape list_shape(ScoreCategory category) {
  const CategoryTraits& t = traits(category);
  switch (t.second) {
    case SecondField::none: return {1, 1, t.expected, false};
    case SecondField::end: return {2, 2, t.expected, true};
    case SecondField::optional_end: return {1, 2, t.expected, true};
    case SecondField::to: return {2, 2, t.expected, false};
    // At least the jump and one target, with no practical upper limit.
    case SecondField::targets: return {2, SIZE_MAX, t.expected, false};
  }
  // Reached only if the field holds no listed enumerator; without a default case, compilers can
  // warn when a new one is left out.
  return {};
}

// Asking for file gives file for starts, but program for blocks, whose row has no file truth.
ScoreScope scope_scored(ScoreCategory category, ScoreScope scope) {
  return has_file_scope(category) ? scope : ScoreScope::program;
}

CategoryTruth truth_of(const Facts& facts, ScoreCategory category, ScoreScope scope, ScoreReading reading) {
  const CategoryTraits& t = traits(category);
  // scope_scored yields file only when file_truth is set, so the pointer is not null here. The
  // reading plays no part in this scope.
  if (scope_scored(category, scope) == ScoreScope::file) return t.file_truth(facts);
  // Only blocks and non-returning have a sound truth of their own; for the others, a sound reading
  // still gets the program truth.
  return reading == ScoreReading::sound && t.sound_truth ? t.sound_truth(facts) : t.program_truth(facts);
}

}  // namespace groundtruth
