// What a poor score suggests about the list rather than the tool: its items
// all shifted by one offset (file offsets, a position-independent load
// base), a list made from another file, bare numbers read in the wrong base.
// Each is a sentence added to the category's diagnoses, or a number the run
// warns with; none changes the score.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "truth.h"

namespace groundtruth {

// Whether a score is poor enough that the list, not the tool, may explain
// it: a list that finds at least half of what it should is a tool's result,
// not a list of something else.
bool fits_poorly(const CategoryScore& score);

// When most of what the list misses is listed at one constant offset from
// it, and more items pair at that offset than chance explains (the rule
// stands in diagnoses.cpp), names the offset and its likely cause. `truth`
// is what `score` was scored against.
void diagnose_offset(const Facts& facts, const CategoryTruth& truth, const ParsedList& list, CategoryScore& score);

// When the list, with an F1 below kFarBetter.below, scores an F1 at least
// kFarBetter.at_least and kFarBetter.times its own read as another category
// (block starts given as function starts, control-flow edges as call
// edges), names the best such category. `text` is the list's text.
struct FarBetter {
  double below, at_least, times;
};
// A real tool's list of another category scores well above at_least; a
// partial list of its own (the program's starts in the file scope) can
// score half of that read as a category of few items.
constexpr FarBetter kFarBetter = {0.5, 0.75, 2.0};
void diagnose_other_category(const Facts& facts, std::string_view text, bool hex, CategoryScore& score);

// Another file the list may have been made from.
struct OtherFile {
  std::string name;
  const Facts* facts = nullptr;
};

// When the list scores much better against one of `others`, says which.
void diagnose_other_file(const ParsedList& list, const std::vector<OtherFile>& others, CategoryScore& score);

// The list's text read with bare numbers in the other base (hex when `hex`
// was not given, decimal when it was): its true positives when they are more
// than `as_read`'s, else nothing. Only a list whose bare numbers can read
// otherwise is tried: any, without --hex; decimal digits alone, with it.
// (Any list scores otherwise in the other base, so a mere difference would
// flag every correct list.)
std::optional<std::size_t> more_true_positives_read_otherwise(const Facts& facts, const CategoryTruth& truth,
                                                              const CategoryScore& as_read, const ParsedList& parsed,
                                                              std::string_view text, bool hex);

}  // namespace groundtruth
