// The score verb's work on each list, shared by one file's score and the
// scores of a folder of deliverables: read and parse it, score it, warn of
// a base its bare numbers read better in, and diagnose what it misses.
#pragma once

#include <string>
#include <vector>

#include "facts.h"
#include "score_categories.h"
#include "score_diagnoses.h"
#include "score_list.h"

namespace groundtruth {

struct ScoreList {
  ScoreCategory category = ScoreCategory::starts;
  std::string path;  // "-" for standard input
  std::string text;  // dropped once scored
  ParsedList parsed;
};

// One warning line on standard error, naming the list or folder at fault.
void score_warning(const std::string& what, const std::string& problem);

// Throws FileError naming the list when it cannot be read or holds a bad line.
ScoreList read_score_list(ScoreCategory category, const std::string& path, bool hex);

// The list's score, with its warnings on standard error and its diagnoses.
CategoryScore score_list(const Facts& facts, ScoreList& list, bool hex, ScoreScope scope);

// Whether a score is poor enough that other files may explain it.
bool fits_badly(const CategoryScore& score);

}  // namespace groundtruth
