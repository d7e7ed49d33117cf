// A run's work on each list, the same for one file and for a folder: read
// and parse it, score it against the truth built once, warn of an empty list
// and of a base its bare numbers read better in, diagnose a shift, and hold a
// list that fits poorly against the other files it may have been made from.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "category.h"
#include "diagnoses.h"
#include "facts.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "score_run.h"

namespace groundtruth {

struct ReadList {
  ScoreCategory category = ScoreCategory::starts;
  std::string path;  // "-" for standard input
  std::string text;  // dropped once scored
  ParsedList parsed;
  bool byte_order_mark = false;  // the text started with one, which was taken off
};

// Throws FaultError naming the list when it cannot be read, is UTF-16 text or
// holds a bad line. A UTF-8 byte-order mark is taken off.
ReadList read_list(ScoreCategory category, const std::string& path, bool hex);

// The list's score with its diagnosis of a shift; its warnings go to `warnings`.
CategoryScore score_read_list(const Facts& facts, ReadList& list, bool hex, ScoreScope scope, ScoreReading reading,
                              std::vector<Fault>& warnings);

// Each score that fits poorly held against the files `others` gives (called
// once, and only when a score fits poorly); `lists[i]` is what `scores[i]` scored.
void diagnose_poor_fits(std::vector<CategoryScore>& scores, const std::vector<ReadList>& lists,
                        const std::function<std::vector<OtherFile>()>& others);

}  // namespace groundtruth
