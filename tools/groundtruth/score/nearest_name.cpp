/*
 * Takes the edit distance from the given name to each known one and keeps the smallest that passes
 * the cut-off. Bytes are compared exactly, so a difference in case costs an edit.
 */
#include "nearest_name.h"

#include <algorithm>
#include <numeric>

namespace groundtruth {

namespace {

// Insertions, deletions and substitutions that turn `a` into `b`.
std::size_t edits_between(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before the overwrite, because the next column needs it as its diagonal.
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string> nearest_name(std::string_view name, const std::vector<std::string>& known) {
  std::optional<std::string> best;
  std::size_t fewest = 0;
  for (const auto& k : known) {
    std::size_t edits = edits_between(name, k);
    // A name of 4 bytes allows 1 edit, since 2 * 2 >= 4.
    if (edits > 3 || 2 * edits >= name.size()) continue;
    if (!best || edits < fewest) {
      best = k;
      fewest = edits;
    }
  }
  return best;
}

}  // namespace groundtruth
