#include "score.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "text.h"

namespace groundtruth {

StartListError::StartListError(std::size_t line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + one_line(what, kEchoedProblemBytes)), line_(line) {}

namespace {

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);  // splits on blanks, tabs and a trailing '\r'
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

std::optional<uint64_t> parse_address(const std::string& text) {
  std::string_view digits = text;
  int base = 10;
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  // from_chars takes no sign and no prefix, so "-1", "+1" and "0x0x1" fail here.
  if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits.front()))) return std::nullopt;
  uint64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

uint64_t parse_field(std::size_t line, const std::string& field) {
  auto value = parse_address(field);
  if (!value) throw StartListError(line, "'" + one_line(field, kEchoedFieldBytes) + "' is not an address (hex with 0x, or decimal)");
  return *value;
}

std::string describe_location(const Facts& facts, uint64_t address) {
  const Function* before = nullptr;
  for (const auto& f : facts.functions) {
    if (address >= f.start && address < f.end) return "inside " + f.name + " +" + hex(address - f.start);
    if (f.end <= address) before = &f;
  }
  if (facts.number && address >= facts.number->address && address < facts.number->address + facts.number->size)
    return "in number +" + hex(address - facts.number->address);
  if (before) return "in the fill after " + before->name;
  return "between functions";
}

double ratio(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

}  // namespace

std::vector<ListedFunction> parse_start_list(std::istream& in, bool ranges) {
  std::vector<ListedFunction> listed;
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    auto fields = split_fields(line);
    if (fields.empty()) continue;
    if (!ranges) {
      if (fields.size() != 1)
        throw StartListError(number, "expected one address, found " + std::to_string(fields.size()) + " fields");
      listed.push_back({parse_field(number, fields[0]), std::nullopt});
      continue;
    }
    if (fields.size() != 2)
      throw StartListError(number,
                           "expected a start and an end, found " + std::to_string(fields.size()) + " fields");
    uint64_t start = parse_field(number, fields[0]);
    uint64_t end = parse_field(number, fields[1]);
    if (end <= start) throw StartListError(number, "end " + hex(end) + " is not after start " + hex(start));
    listed.push_back({start, end});
  }
  return listed;
}

Score score_starts(const Facts& facts, const std::vector<ListedFunction>& listed) {
  if (facts.functions.empty()) throw std::invalid_argument("no program functions to score against");
  Score score;
  score.scored.start = facts.functions.front().start;
  score.scored.end = facts.number ? facts.number->address + facts.number->size : facts.functions.back().end;

  // The first listing of an address counts; repeats are reported, not scored.
  std::map<uint64_t, std::optional<uint64_t>> starts;
  for (const auto& entry : listed) {
    if (entry.start < score.scored.start || entry.start >= score.scored.end) {
      ++score.ignored;
    } else if (!starts.emplace(entry.start, entry.end).second) {
      ++score.duplicates;
    }
  }

  bool ranges = !listed.empty() && listed.front().end.has_value();
  if (ranges) score.ends_correct = 0;
  std::set<uint64_t> truth;
  for (const auto& f : facts.functions) {
    truth.insert(f.start);
    auto found = starts.find(f.start);
    if (found == starts.end()) {
      score.missed.push_back(&f);
      continue;
    }
    ++score.true_positives;
    if (ranges && found->second == f.end) ++*score.ends_correct;
  }
  for (const auto& [start, end] : starts)
    if (!truth.contains(start)) score.false_starts.push_back({start, describe_location(facts, start)});

  score.false_positives = score.false_starts.size();
  score.false_negatives = score.missed.size();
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
  if (score.ends_correct)
    out << "exact ends: " << *score.ends_correct << " of " << score.true_positives << " true positives\n";
  out << "ignored (outside the scored range): " << score.ignored << "\n";
  if (score.duplicates) out << "duplicate lines: " << score.duplicates << "\n";
  for (const Function* f : score.missed) out << "missed: " << hex(f->start) << " " << f->name << "\n";
  for (const auto& fs : score.false_starts) out << "false start: " << hex(fs.address) << " " << fs.where << "\n";
  return out.str();
}

}  // namespace groundtruth
