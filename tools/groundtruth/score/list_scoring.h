// Scores a tool's list against the truth of its category, one category a
// list, through the category's traits (category_traits.h): every category
// has the same counts and ratios, and names each miss and each false item
// with where it lies. What a score depends on is the set of the list's
// items, never the order of its lines; where two lines name one item the
// rule is the category's (README.md says each).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "category.h"
#include "facts.h"
#include "list_parsing.h"
#include "truth.h"

namespace groundtruth {

// An item of a list or of the truth, as text ("0x401150", "0x401150 -> 0x4011f0")
// with what lies there or what it is.
struct ScoredItem {
  uint64_t first = 0;  // the address, the start, the FROM or the dispatch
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

// A ratio is none where it has nothing to be of: no precision when nothing
// was listed, no recall when there is nothing to find, no F1 when neither.
struct Counts {
  std::size_t true_positives = 0;
  std::size_t false_positives = 0;
  std::size_t false_negatives = 0;
  std::optional<double> precision;
  std::optional<double> recall;
  std::optional<double> f1;
  // Sets the ratios from the three counts.
  void finish();
};

// One program function's part of a category's items.
struct FunctionCounts {
  FunctionId function{};
  std::string label;
  Counts counts;
};

struct CategoryScore : Counts {
  ScoreCategory category = ScoreCategory::starts;
  ScoreScope scope = ScoreScope::program;
  ScoreReading reading = ScoreReading::run_time;
  std::size_t ignored = 0;     // distinct items outside the scored range, zero-length ranges
  std::size_t duplicates = 0;  // lines that repeat an item already listed
  std::vector<ScoredItem> right;        // the true positives, in address order
  std::vector<ScoredItem> missed;       // in address order
  std::vector<ScoredItem> false_items;  // in address order
  // The ignored items that say something of the program's functions: a
  // range or block of no length in one, a range from a symbol of no size; in
  // address order. The others, outside the scored range, are only counted.
  std::vector<ScoredItem> ignored_items;
  // Under the sound reading: the listed items that lie where a sound
  // analysis does not reach (code only after a call of a function without a
  // return path), counted neither right nor false; and how many items of
  // the truth lie there, which are not missed.
  std::vector<ScoredItem> unreached;
  std::size_t unreached_truth = 0;
  std::vector<WrongEnd> wrong_ends;     // categories with ends
  // Lines (or items) read through the category's alias (AliasReading).
  std::size_t read_through_alias = 0;
  // Jump tables: the score of the (dispatch, target) pairs.
  std::optional<Counts> pairs;
  // Categories with per-function counts: each program function's part, in address order.
  std::vector<FunctionCounts> per_function;
  // What the list's misses and false items suggest (diagnoses.h).
  std::vector<std::string> diagnoses;

  std::size_t missed_after_noreturn(NoReturnClass c) const;
  std::size_t false_after_noreturn(NoReturnClass c) const;
  // Of both classes.
  std::size_t missed_after_noreturn() const;
  std::size_t false_after_noreturn() const;
};

// What one category in one scope is scored over: the program's range, or
// the file's executable sections. Items outside it are ignored.
std::vector<AddressRange> scored_spans(const Facts& facts, ScoreCategory category, ScoreScope scope);

// `list` as parse_list read it with the category's list_shape, against
// `truth` (truth_of the same facts, category, scope and reading).
CategoryScore score_list(const Facts& facts, ScoreCategory category, const CategoryTruth& truth, const ParsedList& list,
                         ScoreScope scope, ScoreReading reading = ScoreReading::run_time);
// The same with the truth built here; `scope` counts for the categories with a file scope.
CategoryScore score_list(const Facts& facts, ScoreCategory category, const ParsedList& list,
                         ScoreScope scope = ScoreScope::program, ScoreReading reading = ScoreReading::run_time);

}  // namespace groundtruth
