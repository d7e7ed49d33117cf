/*
 * Compares a list of function starts with the known functions and reports how well they agree. The
 * text passes through parse_start_list, score_starts and format_score in that order. Whether the
 * list holds ranges is carried by the optional `end` of its entries, and later by the presence of
 * ends_correct.
 */
#include "score.h"

#include <algorithm>
#include <iterator>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "score_categories.h"
#include "score_list.h"
#include "text.h"

namespace groundtruth {

// The line number goes into the message and is also kept, so that a caller can get it without
// taking the text apart.
StartListError::StartListError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + one_line(what, kEchoedProblemBytes)), line_(line) {}

std::string describe_location(const Facts& facts, uint64_t address) {
  // Ends up as the last function that finishes at or before the address; with functions in address
  // order that is the nearest one.
  const Function* before = nullptr;
  for (const auto& f : facts.functions) {
    if (address >= f.start && address < f.end)
      return "inside " + (f.name.empty() ? "the function at " + hex(f.start) : f.name) + " +" + hex(address - f.start);
    if (f.end <= address) before = &f;
  }
  // Tested before the fill: number lies outside the functions, so its addresses would otherwise be
  // reported as fill after the function before it.
  if (facts.number && address >= facts.number->address && address < facts.number->address + facts.number->size)
    return "in number +" + hex(address - facts.number->address);
  if (before) return "in the fill after " + (before->name.empty() ? "the function at " + hex(before->start) : before->name);
  return "between functions";
}

namespace {

double ratio(std::size_t part, std::size_t whole) {
  // Without this case an empty list would divide zero by zero and print nan.
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

std::vector<ListedFunction> parse_start_list(std::istream& in, bool ranges) {
  std::string text(std::istreambuf_iterator<char>(in), {});
  ListShape shape = ranges ? ListShape{2, 2, "a start and an end"} : ListShape{1, 1, "one address"};
  std::vector<ListedFunction> listed;
  for (const auto& line : parse_list(text, shape, false)) {
    if (!ranges) {
      listed.push_back({line.fields[0], std::nullopt});
      continue;
    }
    uint64_t start = line.fields[0], end = line.fields[1];
    // Only a reversed range stops the parse; an equal start and end passes here and is counted as
    // ignored later.
    if (end < start) throw StartListError(line.line, "end " + hex(end) + " is not after start " + hex(start));
    listed.push_back({start, end});
  }
  return listed;
}

Score score_starts(const Facts& facts, const std::vector<ListedFunction>& listed) {
  if (facts.functions.empty()) throw std::invalid_argument("no program functions to score against");
  Score score;
  score.scored = scored_range(facts);

  // The first listing of an address counts; repeats are reported, not scored.
  std::map<uint64_t, std::optional<uint64_t>> starts;
  for (const auto& entry : listed) {
    // An entry without an end never equals its start here, since an empty optional differs from
    // any value. Entries caught here are not checked for repeats, so each one adds to `ignored`.
    if (entry.start < score.scored.start || entry.start >= score.scored.end || entry.end == entry.start) {
      ++score.ignored;
    } else if (!starts.emplace(entry.start, entry.end).second) {
      ++score.duplicates;
    }
  }

  // The first entry decides for the whole list, so a list must not mix plain starts and ranges.
  bool ranges = !listed.empty() && listed.front().end.has_value();
  if (ranges) score.ends_correct = 0;
  std::set<uint64_t> truth;
  for (const auto& f : facts.functions) {
    truth.insert(f.start);
    auto found = starts.find(f.start);
    if (found == starts.end()) {
      // Points into the facts, which must therefore outlive the score.
      score.missed.push_back(&f);
      continue;
    }
    ++score.true_positives;
    // A wrong end does not cost the true positive; it only keeps ends_correct lower.
    if (ranges && found->second == f.end) ++*score.ends_correct;
  }
  for (const auto& [start, end] : starts)
    if (!truth.contains(start)) score.false_starts.push_back({start, describe_location(facts, start)});

  score.false_positives = score.false_starts.size();
  score.false_negatives = score.missed.size();
  // With 8 starts found, 2 false and 8 missed, precision is 8/10 = 0.8, recall 8/16 = 0.5 and F1
  // 0.8/1.3, printed as 0.6154.
  score.precision = ratio(score.true_positives, score.true_positives + score.false_positives);
  score.recall = ratio(score.true_positives, score.true_positives + score.false_negatives);
  double sum = score.precision + score.recall;
  score.f1 = sum == 0 ? 0.0 : 2 * score.precision * score.recall / sum;
  std::sort(score.missed.begin(), score.missed.end(),
            [](const Function* a, const Function* b) { return a->start < b->start; });
  return score;
}

std::string format_score(const Score& score) {
  std::ostringstream out;
  out << "scored range: " << hex(score.scored.start) << ".." << hex(score.scored.end)
      << " (first function start to the end of number)\n";
  out << "true positives:  " << score.true_positives << "\n";
  out << "false positives: " << score.false_positives << "\n";
  out << "false negatives: " << score.false_negatives << "\n";
  out << std::fixed << std::setprecision(4);
  out << "precision: " << score.precision << "\n";
  out << "recall:    " << score.recall << "\n";
  out << "F1:        " << score.f1 << "\n";
  // Present only for a list of ranges, so a count of zero is still printed there.
  if (score.ends_correct)
    out << "exact ends: " << *score.ends_correct << " of " << score.true_positives << " true positives\n";
  out << "ignored (outside the scored range): " << score.ignored << "\n";
  if (score.duplicates) out << "duplicate lines: " << score.duplicates << "\n";
  for (const Function* f : score.missed) out << "missed: " << hex(f->start) << " " << f->name << "\n";
  for (const auto& fs : score.false_starts) out << "false start: " << hex(fs.address) << " " << fs.where << "\n";
  return out.str();
}

}  // namespace groundtruth
