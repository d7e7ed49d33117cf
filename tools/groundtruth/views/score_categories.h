// Scores a tool's lists against the facts, one category a list: function
// starts, function ranges, instruction starts, jump tables, call edges and
// non-returning functions. Every category has the same counts and ratios,
// and names each miss and each false item with where it lies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>  // the document's users include json.hpp

#include "facts.h"
#include "score_list.h"

namespace groundtruth {

enum class ScoreCategory { starts, ranges, instructions, jump_tables, edges, non_returning };

// "starts", "ranges", "instructions", "jump-tables", "edges", "non-returning".
const char* to_string(ScoreCategory category);
// How a line of the category's list looks.
ListShape list_shape(ScoreCategory category);

// An item of a list or of the truth, as text ("0x401150", "0x401150 -> 0x4011f0")
// with what lies there or what it is.
struct ScoredItem {
  std::string item;
  std::string where;
};

// A listed range whose start is right and whose end is not. A range counts
// as a true positive only when both its ends are right; this says by how much
// the others miss.
struct WrongEnd {
  uint64_t start = 0;
  std::string function;
  uint64_t listed_end = 0;
  uint64_t end = 0;
};

struct CategoryScore {
  ScoreCategory category = ScoreCategory::starts;
  std::size_t true_positives = 0;
  std::size_t false_positives = 0;
  std::size_t false_negatives = 0;
  std::size_t ignored = 0;     // outside the scored range, or zero-length ranges
  std::size_t duplicates = 0;  // repeats of an item already listed
  double precision = 0;
  double recall = 0;
  double f1 = 0;
  std::vector<ScoredItem> missed;       // in address order
  std::vector<ScoredItem> false_items;  // in address order
  std::vector<WrongEnd> wrong_ends;     // ranges only
};

// The program's code: first function start to the end of number (or of the
// last function when there is no number); empty, so that nothing is scored,
// when the facts hold no function. The score verb refuses such a file first.
AddressRange scored_range(const Facts& facts);

// `lines` as parse_list read them with the category's list_shape.
CategoryScore score_category(const Facts& facts, ScoreCategory category, const std::vector<ListLine>& lines);

// A list read with bare numbers as decimal (`as_read`, scored from `text`)
// whose bare numbers are likely hex written without 0x: its true positives
// read as hex when they are more than as read, else nothing. (Any decimal
// list scores otherwise as hex, so a mere difference would flag every
// correct decimal list.)
std::optional<std::size_t> more_true_positives_as_hex(const Facts& facts, const CategoryScore& as_read,
                                                      std::string_view text);

// The report `score` prints: the scored range once, then each category.
std::string format_scores(const Facts& facts, const std::vector<CategoryScore>& scores);
nlohmann::ordered_json scores_json(const Facts& facts, const std::vector<CategoryScore>& scores);
// The same, as `score --json` prints it: indented, with a final newline.
std::string scores_json_text(const Facts& facts, const std::vector<CategoryScore>& scores);

}  // namespace groundtruth
