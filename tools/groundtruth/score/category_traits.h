// Every category's behaviour as one row of traits: its names, the shape of a
// list's line, what follows a line's first address, whether it has a file
// scope and per-function counts, how its truth is built from the model, where
// a false item lies, and how a first address that names an item another way
// reads. The scorer, the diagnoses and the views read these rows and branch
// on no category, so that a new category is a row and a truth function.
#pragma once

#include <optional>
#include <string>

#include "category.h"
#include "facts.h"
#include "list_parsing.h"
#include "truth.h"

namespace groundtruth {

// What follows a line's first address.
enum class SecondField : uint8_t {
  none,          // nothing: an item is one address
  end,           // a range's end, always given
  optional_end,  // a block's end, given or not: a start alone names the block that starts there
  to,            // an edge's TO
  targets,       // a dispatch's jump targets, any number of them: the item is the dispatch and their set
};

// Where a false item is said to lie.
enum class FalseWhere : uint8_t {
  location,        // what lies at its first address
  code,            // the same, marked where that address runs only after a call that never returns
  block,           // as code; a wrong end at such a call is marked as listed ending there
  caller_callee,   // "from F to G": the functions its two ends start
  block_to_block,  // "from F +0x10 to F +0x1c", marked by the block its FROM lies in
};

// What NoReturnClass::run_time says of the category's items.
enum class NoReturnMarks : uint8_t {
  after_call,   // the item lies only after a call that never returns
  return_path,  // the function keeps a return path the program never takes
};

// A listed first address that names an item by another of its addresses (a
// call site for its caller's start, a table's address for its dispatch).
struct AliasReading {
  enum When : uint8_t {
    never,
    per_line,  // each line is read so before its items are grouped and ignored
    per_item,  // each distinct item that is scored; items that then coincide are one
  } when = never;
  const char* json_key = nullptr;     // the count's member in the JSON
  const char* note_before = nullptr;  // the text line: note_before COUNT note_after
  const char* note_after = nullptr;
};

struct CategoryTraits {
  ScoreCategory category;
  const char* name;       // the list option's, the text's and the CSV's: "cfg-edges"
  const char* json_name;  // the JSON member's: "cfg_edges" ("jump-tables" keeps the name it always had)
  const char* expected;   // what a line holds, for errors: "a start and an end"
  SecondField second;
  bool per_function;  // each program function's own counts
  CategoryTruth (*program_truth)(const Facts&);
  CategoryTruth (*file_truth)(const Facts&);  // null: no file scope
  FalseWhere false_where;
  NoReturnMarks marks;
  AliasReading alias;
  // The truth under ScoreReading::sound where it differs from program_truth
  // by more than its items after calls that never return being unreached.
  CategoryTruth (*sound_truth)(const Facts&) = nullptr;
};

const CategoryTraits& traits(ScoreCategory category);
std::optional<ScoreCategory> score_category_named(const std::string& name);

// The traits' names, for who needs only them.
const char* to_string(ScoreCategory category);
std::string json_name(ScoreCategory category);
bool has_file_scope(ScoreCategory category);
// A range's or a block's end.
bool has_ends(ScoreCategory category);
// How a line of the category's list looks.
ListShape list_shape(ScoreCategory category);

// The truth `category` is scored against in `scope` (the program's where the
// category has no file scope) and by `reading`.
ScoreScope scope_scored(ScoreCategory category, ScoreScope scope);
CategoryTruth truth_of(const Facts& facts, ScoreCategory category, ScoreScope scope,
                       ScoreReading reading = ScoreReading::run_time);

}  // namespace groundtruth
