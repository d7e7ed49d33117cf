#include "score_categories.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "text.h"

namespace groundtruth {

namespace {

using Key = std::pair<uint64_t, uint64_t>;  // an address, or a (from, to) pair

double ratio(std::size_t part, std::size_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

void finish(CategoryScore& s) {
  s.false_positives = s.false_items.size();
  s.false_negatives = s.missed.size();
  s.precision = ratio(s.true_positives, s.true_positives + s.false_positives);
  s.recall = ratio(s.true_positives, s.true_positives + s.false_negatives);
  double sum = s.precision + s.recall;
  s.f1 = sum == 0 ? 0.0 : 2 * s.precision * s.recall / sum;
}

bool in_range(const AddressRange& r, uint64_t a) { return a >= r.start && a < r.end; }


// What lies at `address`: "inside F +0x12", "in number +0x4", "in the fill
// after F", or "between functions".
std::string describe_location(const Facts& facts, uint64_t address) {
  const Function* before = nullptr;
  for (const auto& f : facts.functions()) {
    if (f.contains(address)) return "inside " + f.label() + " +" + hex(address - f.start);
    if (f.end <= address) before = &f;
  }
  if (facts.number() && address >= facts.number()->address && address < facts.number()->end())
    return "in number +" + hex(address - facts.number()->address);
  if (before) return "in the fill after " + before->label();
  return "between functions";
}

std::string function_label(const Facts& facts, uint64_t a) {
  const Function* f = facts.function_starting_at(a);
  return f ? f->label() : describe_location(facts, a);
}

// Sorts the listed keys, drops repeats (counted), and tallies them against
// the truth (key -> what it is).
void tally(const Facts& facts, const std::map<Key, std::string>& truth, std::vector<Key> listed,
           ScoreCategory category, CategoryScore& s) {
  const bool pairs = category == ScoreCategory::edges || category == ScoreCategory::ranges;
  const char* joint = category == ScoreCategory::edges ? " -> " : " ";
  std::sort(listed.begin(), listed.end());
  auto last = std::unique(listed.begin(), listed.end());
  s.duplicates += static_cast<std::size_t>(listed.end() - last);
  listed.erase(last, listed.end());
  auto text = [&](const Key& k) { return pairs ? hex(k.first) + joint + hex(k.second) : hex(k.first); };
  for (const Key& k : listed) {
    if (truth.contains(k)) {
      ++s.true_positives;
    } else {
      std::string where = category == ScoreCategory::edges
                              ? "from " + function_label(facts, k.first) + " to " + function_label(facts, k.second)
                              : describe_location(facts, k.first);
      s.false_items.push_back({text(k), where});
    }
  }
  for (const auto& [k, what] : truth)
    if (!std::binary_search(listed.begin(), listed.end(), k)) s.missed.push_back({text(k), what});
}

std::map<Key, std::string> truth_of(const Facts& facts, ScoreCategory category) {
  std::map<Key, std::string> truth;
  switch (category) {
    case ScoreCategory::starts:
      for (const auto& f : facts.functions()) truth[{f.start, 0}] = f.label();
      break;
    case ScoreCategory::ranges:
      for (const auto& f : facts.functions()) truth[{f.start, f.end}] = f.label();
      break;
    case ScoreCategory::instructions:
      for (const auto& f : facts.functions())
        for (const auto& in : f.code) truth[{in.address, 0}] = f.label() + " +" + hex(in.address - f.start);
      break;
    case ScoreCategory::non_returning:
      for (const auto& f : facts.functions())
        if (f.sample && never_returns(*f.sample)) truth[{f.start, 0}] = f.label();
      break;
    case ScoreCategory::edges:
      // Caller and callee by their functions' starts; a call of exit is no edge.
      for (const auto& t : facts.transfers()) {
        bool edge = t.kind == TransferKind::call || t.kind == TransferKind::tail_jump ||
                    t.kind == TransferKind::noreturn_call;
        if (!edge) continue;
        const Function& from = facts.function(t.from);
        const Function& to = facts.function(*t.to);
        truth[{from.start, to.start}] = from.label() + " -> " + to.label() + " (" + to_string(t.kind) + ")";
      }
      break;
    case ScoreCategory::jump_tables: break;  // scored apart: an item is a set
  }
  return truth;
}

CategoryScore score_jump_tables(const Facts& facts, const AddressRange& range, const std::vector<ListLine>& lines) {
  CategoryScore s;
  s.category = ScoreCategory::jump_tables;
  std::map<uint64_t, std::set<uint64_t>> truth, listed;
  for (const auto& t : facts.jump_tables()) truth[t.dispatch] = {t.targets.begin(), t.targets.end()};
  for (const auto& line : lines) {
    uint64_t dispatch = line.fields[0];
    if (!in_range(range, dispatch)) {
      ++s.ignored;
      continue;
    }
    if (listed.contains(dispatch)) {
      ++s.duplicates;
      continue;
    }
    listed[dispatch] = {line.fields.begin() + 1, line.fields.end()};
  }
  auto text = [](uint64_t dispatch, const std::set<uint64_t>& targets) {
    return hex(dispatch) + " with " + std::to_string(targets.size()) + " targets";
  };
  for (const auto& [dispatch, targets] : listed) {
    auto it = truth.find(dispatch);
    if (it != truth.end() && it->second == targets) {
      ++s.true_positives;
      continue;
    }
    std::string where = describe_location(facts, dispatch);
    if (it != truth.end()) {
      std::size_t missing = 0, extra = 0;
      for (uint64_t t : it->second) missing += !targets.contains(t);
      for (uint64_t t : targets) extra += !it->second.contains(t);
      where += ": " + std::to_string(missing) + " targets missing, " + std::to_string(extra) + " not targets";
    } else {
      where += ": no table dispatches there";
    }
    s.false_items.push_back({text(dispatch, targets), where});
  }
  for (const auto& [dispatch, targets] : truth) {
    auto it = listed.find(dispatch);
    if (it == listed.end() || it->second != targets)
      s.missed.push_back({text(dispatch, targets), describe_location(facts, dispatch)});
  }
  finish(s);
  return s;
}

}  // namespace

const char* to_string(ScoreCategory category) {
  switch (category) {
    case ScoreCategory::starts: return "starts";
    case ScoreCategory::ranges: return "ranges";
    case ScoreCategory::instructions: return "instructions";
    case ScoreCategory::jump_tables: return "jump-tables";
    case ScoreCategory::edges: return "edges";
    case ScoreCategory::non_returning: return "non-returning";
  }
  return "?";
}

ListShape list_shape(ScoreCategory category) {
  switch (category) {
    case ScoreCategory::ranges: return {2, 2, "a start and an end", true};
    case ScoreCategory::edges: return {2, 2, "a caller's start and a callee's start"};
    case ScoreCategory::jump_tables: return {2, SIZE_MAX, "an indirect jump and its targets"};
    default: return {1, 1, "one address"};
  }
}

AddressRange scored_range(const Facts& facts) {
  if (facts.functions().empty()) return {0, 0};
  uint64_t end = facts.functions().back().end;
  if (facts.number()) end = std::max(end, facts.number()->end());
  return {facts.functions().front().start, end};
}

CategoryScore score_category(const Facts& facts, ScoreCategory category, const std::vector<ListLine>& lines) {
  const AddressRange range = scored_range(facts);
  if (category == ScoreCategory::jump_tables) return score_jump_tables(facts, range, lines);
  CategoryScore s;
  s.category = category;
  std::vector<Key> listed;
  listed.reserve(lines.size());
  std::map<uint64_t, uint64_t> first_end;  // ranges: the first end listed for each start, for wrong_ends
  for (const auto& line : lines) {
    const auto& f = line.fields;
    if (category == ScoreCategory::ranges) {
      if (f[1] == f[0] || !in_range(range, f[0])) {
        ++s.ignored;
        continue;
      }
      first_end.emplace(f[0], f[1]);
      listed.push_back({f[0], f[1]});
    } else if (category == ScoreCategory::edges) {
      if (!in_range(range, f[0]) || !in_range(range, f[1])) {
        ++s.ignored;
        continue;
      }
      listed.push_back({f[0], f[1]});
    } else {
      if (!in_range(range, f[0])) {
        ++s.ignored;
        continue;
      }
      listed.push_back({f[0], 0});
    }
  }
  tally(facts, truth_of(facts, category), std::move(listed), category, s);
  if (category == ScoreCategory::ranges) {
    for (const auto& fn : facts.functions()) {
      auto it = first_end.find(fn.start);
      if (it != first_end.end() && it->second != fn.end) s.wrong_ends.push_back({fn.start, fn.label(), it->second, fn.end});
    }
  }
  finish(s);
  return s;
}

std::optional<std::size_t> more_true_positives_as_hex(const Facts& facts, const CategoryScore& as_read,
                                                      std::string_view text) {
  if (!has_bare_numbers(text)) return std::nullopt;
  try {
    // An error here only says the text is no list when read as hex; it is
    // never shown, so no path names the list.
    CategoryScore as_hex =
        score_category(facts, as_read.category, parse_list(text, list_shape(as_read.category), true, ""));
    if (as_hex.true_positives > as_read.true_positives) return as_hex.true_positives;
  } catch (const FileError&) {
    // Not a valid list as hex: decimal it is.
  }
  return std::nullopt;
}

std::string format_scores(const Facts& facts, const std::vector<CategoryScore>& scores) {
  AddressRange range = scored_range(facts);
  std::ostringstream out;
  out << "scored range: " << hex(range.start) << ".." << hex(range.end)
      << " (first function start to the end of number)\n";
  for (const auto& s : scores) {
    out << "\n" << to_string(s.category) << ":\n";
    out << "true positives:  " << s.true_positives << "\n";
    out << "false positives: " << s.false_positives << "\n";
    out << "false negatives: " << s.false_negatives << "\n";
    out << std::fixed << std::setprecision(4);
    out << "precision: " << s.precision << "\n";
    out << "recall:    " << s.recall << "\n";
    out << "F1:        " << s.f1 << "\n";
    if (s.category == ScoreCategory::ranges)
      out << "right starts with a wrong end: " << s.wrong_ends.size() << "\n";
    out << "ignored (outside the scored range): " << s.ignored << "\n";
    if (s.duplicates) out << "duplicate lines: " << s.duplicates << "\n";
    for (const auto& m : s.missed) out << "missed: " << m.item << " " << m.where << "\n";
    for (const auto& f : s.false_items) out << "false: " << f.item << " " << f.where << "\n";
    for (const auto& w : s.wrong_ends) {
      int64_t off = static_cast<int64_t>(w.listed_end - w.end);
      out << "wrong end: " << hex(w.start) << " " << w.function << " listed " << hex(w.listed_end) << ", ends at "
          << hex(w.end) << " (" << (off > 0 ? "+" : "") << off << " bytes)\n";
    }
  }
  return out.str();
}

nlohmann::ordered_json scores_json(const Facts& facts, const std::vector<CategoryScore>& scores) {
  using nlohmann::ordered_json;
  AddressRange range = scored_range(facts);
  ordered_json out;
  out["scored_range"] = {{"start", range.start}, {"end", range.end}};
  auto items = [](const std::vector<ScoredItem>& list) {
    ordered_json a = ordered_json::array();
    for (const auto& i : list) a.push_back({{"item", i.item}, {"where", i.where}});
    return a;
  };
  for (const auto& s : scores) {
    ordered_json c = {{"true_positives", s.true_positives}, {"false_positives", s.false_positives},
                      {"false_negatives", s.false_negatives}, {"ignored", s.ignored},
                      {"duplicates", s.duplicates}, {"precision", s.precision},
                      {"recall", s.recall}, {"f1", s.f1},
                      {"missed", items(s.missed)}, {"false", items(s.false_items)}};
    if (s.category == ScoreCategory::ranges) {
      ordered_json wrong = ordered_json::array();
      for (const auto& w : s.wrong_ends)
        wrong.push_back({{"start", w.start}, {"function", w.function}, {"listed_end", w.listed_end},
                         {"end", w.end}, {"off_by", static_cast<int64_t>(w.listed_end - w.end)}});
      c["wrong_ends"] = wrong;
    }
    out[to_string(s.category)] = c;
  }
  return out;
}

std::string scores_json_text(const Facts& facts, const std::vector<CategoryScore>& scores) {
  return scores_json(facts, scores).dump(2) + "\n";
}

}  // namespace groundtruth
