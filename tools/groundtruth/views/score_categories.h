// Scores a tool's lists against the facts, one category a list: function
// starts, function ranges, instruction starts, basic blocks, control-flow
// edges, jump tables, call edges and non-returning functions. Every category
// has the same counts and ratios, and names each miss and each false item
// with where it lies. What a score depends on is the set of the list's items,
// never the order of its lines; where two lines name one item the rule is
// the category's (score_categories.cpp, docs in README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facts.h"
#include "score_list.h"

namespace groundtruth {

enum class ScoreCategory { starts, ranges, instructions, blocks, cfg_edges, jump_tables, edges, non_returning };
constexpr ScoreCategory kScoreCategories[] = {
    ScoreCategory::starts,    ScoreCategory::ranges,      ScoreCategory::instructions, ScoreCategory::blocks,
    ScoreCategory::cfg_edges, ScoreCategory::jump_tables, ScoreCategory::edges,        ScoreCategory::non_returning};

// "starts", "ranges", "instructions", "blocks", "cfg-edges", "jump-tables",
// "edges", "non-returning": the list option's name and the JSON member's.
const char* to_string(ScoreCategory category);
// The JSON member: the name, but "cfg_edges" for the control-flow edges
// ("jump-tables" and "non-returning" keep the names they always had).
std::string json_name(ScoreCategory category);
std::optional<ScoreCategory> score_category_named(const std::string& name);
// How a line of the category's list looks.
ListShape list_shape(ScoreCategory category);

// What starts and ranges are scored against: the program's functions, or
// every function of the file's executable sections (Facts::file_functions).
// The other categories are the program's alone.
enum class ScoreScope { program, file };
const char* to_string(ScoreScope scope);  // "program", "file"
bool has_file_scope(ScoreCategory category);

// Where an item lies in code that runs only after a call that never returns
// (AfterNoReturn in facts.h): there to a sound analysis as well, or by the
// program's run-time truth alone. For non-returning functions, `run_time`
// marks those that keep a return path the program never takes.
enum class NoReturnClass : uint8_t { none, sound, run_time };

// An item of a list or of the truth, as text ("0x401150", "0x401150 -> 0x4011f0")
// with what lies there or what it is.
struct ScoredItem {
  std::string item;
  std::string where;
  NoReturnClass after_noreturn = NoReturnClass::none;
};

// A listed range or block whose start is right and whose end is not. It
// counts as a true positive only when both its ends are right; this says by
// how much the others miss. Every wrong end listed for a start is named.
struct WrongEnd {
  uint64_t start = 0;
  std::string function;  // the function, or the block's place in it
  uint64_t listed_end = 0;
  uint64_t end = 0;
  NoReturnClass after_noreturn = NoReturnClass::none;  // listed as ending at a call that never returns
};

struct Counts {
  std::size_t true_positives = 0;
  std::size_t false_positives = 0;
  std::size_t false_negatives = 0;
  double precision = 0;
  double recall = 0;
  double f1 = 0;
  // Sets the ratios from the three counts.
  void finish();
};

// One program function's part of a category's items.
struct FunctionCounts {
  FunctionId function = 0;
  std::string label;
  Counts counts;
};

struct CategoryScore : Counts {
  ScoreCategory category = ScoreCategory::starts;
  ScoreScope scope = ScoreScope::program;
  std::size_t ignored = 0;     // distinct items outside the scored range, zero-length ranges
  std::size_t duplicates = 0;  // lines that repeat an item already listed
  std::vector<ScoredItem> missed;       // in address order
  std::vector<ScoredItem> false_items;  // in address order
  std::vector<WrongEnd> wrong_ends;     // ranges and blocks
  // Edges: lines whose FROM is a call site inside a function, read as that
  // function's edge.
  std::size_t from_call_sites = 0;
  // Jump tables: lines keyed by the table's address, read as its dispatch's;
  // and the score of the (dispatch, target) pairs.
  std::size_t keyed_by_table_address = 0;
  std::optional<Counts> pairs;
  // Instructions, blocks, cfg-edges and edges: each program function's part,
  // in address order.
  std::vector<FunctionCounts> per_function;
  // What the list's misses and false items suggest (score_diagnoses.h).
  std::vector<std::string> diagnoses;

  std::size_t missed_after_noreturn(NoReturnClass c) const;
  std::size_t false_after_noreturn(NoReturnClass c) const;
};

// The program's code: first function start to the end of number (or of the
// last function when there is no number); empty, so that nothing is scored,
// when the facts hold no function. The score verb refuses such a file first.
AddressRange scored_range(const Facts& facts);
// What one category in one scope is scored over: the program's range, or
// the file's executable sections. Items outside it are ignored.
std::vector<AddressRange> scored_spans(const Facts& facts, ScoreCategory category, ScoreScope scope);

// `list` as parse_list read it with the category's list_shape; `scope`
// counts for starts and ranges only.
CategoryScore score_category(const Facts& facts, ScoreCategory category, const ParsedList& list,
                             ScoreScope scope = ScoreScope::program);

}  // namespace groundtruth
