#include "list_scoring.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>

#include "category_traits.h"
#include "locations.h"
#include "text.h"

namespace groundtruth {

namespace {

// A listed item: its first address and what follows it, when anything does
// (a block's start alone has no end: that is no value a list could give).
struct Listed {
  uint64_t first = 0;
  std::optional<uint64_t> second;
  bool operator==(const Listed&) const = default;
};

// The listed items as they are kept: those with a second address apart from
// those of one, so that an item of a list of millions costs only its
// addresses. Read back as Listed, by first address, then by end, a start
// alone after its ranges.
struct ListedItems {
  std::vector<std::pair<uint64_t, uint64_t>> pairs;
  std::vector<uint64_t> alone;

  void add(const Listed& k) {
    if (k.second) pairs.emplace_back(k.first, *k.second);
    else alone.push_back(k.first);
  }
  // Calls `each(Listed)` for every item in that order.
  template <typename F>
  void for_each(F each) const {
    std::size_t p = 0, a = 0;
    while (p < pairs.size() || a < alone.size()) {
      if (p < pairs.size() && (a == alone.size() || pairs[p].first <= alone[a])) {
        each(Listed{pairs[p].first, pairs[p].second});
        ++p;
      } else {
        each(Listed{alone[a++], std::nullopt});
      }
    }
  }
};

Listed as_listed(const std::pair<uint64_t, uint64_t>& p) { return {p.first, p.second}; }
Listed as_listed(uint64_t first) { return {first, std::nullopt}; }

using TargetSets = std::map<uint64_t, std::set<uint64_t>>;

std::optional<double> ratio(std::size_t part, std::size_t whole) {
  if (whole == 0) return std::nullopt;
  return static_cast<double>(part) / static_cast<double>(whole);
}

bool in_spans(const std::vector<AddressRange>& spans, uint64_t a) {
  return std::any_of(spans.begin(), spans.end(), [&](const AddressRange& r) { return a >= r.start && a < r.end; });
}

std::string targets_text(uint64_t first, std::size_t targets) {
  return hex(first) + " with " + std::to_string(targets) + " targets";
}

std::string item_text(SecondField second, uint64_t first, std::optional<uint64_t> then) {
  if (second == SecondField::to) return hex(first) + " -> " + hex(*then);
  if (then) return hex(first) + " " + hex(*then);
  return hex(first);
}

std::string truth_text(SecondField second, const TruthItem& t) {
  switch (second) {
    case SecondField::none: return hex(t.first);
    case SecondField::targets: return targets_text(t.first, t.targets.size());
    default: return item_text(second, t.first, t.second);
  }
}

// A block listed as ending where a call that never returns is.
NoReturnClass ends_at_noreturn_call(const Facts& facts, const Listed& k) {
  const BasicBlock* b = facts.block_containing(k.first);
  if (b == nullptr || b->start != k.first || !b->only_after_noreturn_call || b->only_after_noreturn_call->from != *k.second)
    return NoReturnClass::none;
  return class_of(b->only_after_noreturn_call);
}

std::size_t common(const std::set<uint64_t>& listed, const std::vector<uint64_t>& truth) {
  std::size_t n = 0;
  for (uint64_t t : truth) n += listed.contains(t);
  return n;
}

// Where a false item lies, and whether that is code after a call that never returns.
ScoredItem false_item(const Facts& facts, const CategoryTraits& t, ScoreScope scope, const Listed& k,
                      const TargetSets& targets, const TruthItem* at_first) {
  ScoredItem item;
  item.first = k.first;
  // A function listed as never returning that keeps a return path the
  // program never takes: false to the sound reading, and marked so.
  if (t.marks == NoReturnMarks::return_path) {
    const Function* f = facts.function_starting_at(k.first);
    if (f && f->has_return_path && f->sample && never_returns(*f->sample)) item.after_noreturn = NoReturnClass::run_time;
  }
  switch (t.false_where) {
    case FalseWhere::caller_callee:
      item.where = "from " + function_label(facts, k.first) + " to " + function_label(facts, *k.second);
      break;
    case FalseWhere::block_to_block:
      item.where = "from " + code_label(facts, k.first) + " to " + code_label(facts, *k.second);
      if (const BasicBlock* b = facts.block_containing(k.first)) item.after_noreturn = class_of(b->only_after_noreturn_call);
      break;
    case FalseWhere::code:
    case FalseWhere::block:
      item.after_noreturn = after_noreturn_at(facts, k.first);
      [[fallthrough]];
    case FalseWhere::location:
      item.where = describe_location(facts, k.first, scope);
      break;
  }
  if (t.second != SecondField::targets) {
    item.item = item_text(t.second, k.first, k.second);
    return item;
  }
  const std::set<uint64_t>& listed = targets.at(k.first);
  item.item = targets_text(k.first, listed.size());
  if (at_first) {
    std::size_t right = common(listed, at_first->targets);
    item.where += ": " + std::to_string(at_first->targets.size() - right) + " targets missing, " +
                  std::to_string(listed.size() - right) + " not targets";
  } else {
    item.where += ": no table dispatches there";
  }
  return item;
}

void count_per_function(const Facts& facts, const std::vector<TruthItem>& truth, const std::vector<bool>& matched,
                        const std::vector<bool>& scored, const std::vector<uint64_t>& false_firsts, CategoryScore& s) {
  std::vector<Counts> counts(facts.functions().size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (!truth[i].function || !scored[i]) continue;
    Counts& c = counts[index_of(*truth[i].function)];
    (matched[i] ? c.true_positives : c.false_negatives)++;
  }
  for (uint64_t first : false_firsts)
    if (const Function* f = facts.function_containing(first)) counts[index_of(f->id)].false_positives++;
  for (const auto& f : facts.functions()) {
    counts[index_of(f.id)].finish();
    s.per_function.push_back({f.id, f.label(), counts[index_of(f.id)]});
  }
}

// Every line as its item, read through the alias per line where the
// category says so; a dispatch's lines join their targets into one set.
ListedItems listed_items(const CategoryTraits& t, const CategoryTruth& truth, const ParsedList& list,
                         TargetSets& targets, CategoryScore& s) {
  ListedItems items;
  if (t.second == SecondField::none || t.second == SecondField::targets) items.alone.reserve(list.size());
  else items.pairs.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto f = list.fields(i);
    Listed k{f[0], std::nullopt};
    if (t.alias.when == AliasReading::per_line) {
      if (auto first = truth.alias_of(k.first)) {
        k.first = *first;
        ++s.read_through_alias;
      }
    }
    if (t.second == SecondField::targets) targets[k.first].insert(f.begin() + 1, f.end());
    else if (f.size() > 1) k.second = f[1];
    items.add(k);
  }
  return items;
}

// Why an item is no claim about the program: it lies outside the scored
// range, it is a range or block of no length, or it is an edge with an end
// outside. Null when it is scored.
const char* ignored_why(const CategoryTraits& t, const std::vector<AddressRange>& spans, const Listed& k) {
  if (!in_spans(spans, k.first)) return "outside the scored range";
  if (t.second == SecondField::to) return in_spans(spans, *k.second) ? nullptr : "its TO lies outside the scored range";
  return k.second == k.first ? "of no length" : nullptr;
}

// The truth item `k` names, by one search of its first address.
const TruthItem* hit_of(const CategoryTraits& t, const std::vector<TruthItem>& truth, const Listed& k,
                        const TargetSets& targets, const TruthItem*& at_first) {
  auto [begin, end] = std::equal_range(truth.begin(), truth.end(), k.first, [](const auto& a, const auto& b) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, TruthItem>) return a.first < b;
    else return a < b.first;
  });
  at_first = begin == end ? nullptr : &*begin;
  if (at_first == nullptr) return nullptr;
  if (t.second == SecondField::targets) {
    const std::set<uint64_t>& listed = targets.at(k.first);
    return std::equal(listed.begin(), listed.end(), at_first->targets.begin(), at_first->targets.end()) ? at_first : nullptr;
  }
  // A block's start alone names the block that starts there.
  if (!k.second) return at_first;
  for (auto it = begin; it != end; ++it)
    if (it->second == *k.second) return &*it;
  return nullptr;
}

}  // namespace

void Counts::finish() {
  precision = ratio(true_positives, true_positives + false_positives);
  recall = ratio(true_positives, true_positives + false_negatives);
  if (true_positives + false_positives + false_negatives == 0) f1.reset();
  else if (true_positives == 0) f1 = 0.0;  // something listed or to find, and nothing right
  else f1 = 2 * *precision * *recall / (*precision + *recall);
}

std::size_t CategoryScore::missed_after_noreturn(NoReturnClass c) const {
  return static_cast<std::size_t>(
      std::count_if(missed.begin(), missed.end(), [&](const ScoredItem& i) { return i.after_noreturn == c; }));
}

std::size_t CategoryScore::false_after_noreturn(NoReturnClass c) const {
  return static_cast<std::size_t>(
      std::count_if(false_items.begin(), false_items.end(), [&](const ScoredItem& i) { return i.after_noreturn == c; }));
}

std::size_t CategoryScore::missed_after_noreturn() const {
  return missed_after_noreturn(NoReturnClass::sound) + missed_after_noreturn(NoReturnClass::run_time);
}

std::size_t CategoryScore::false_after_noreturn() const {
  return false_after_noreturn(NoReturnClass::sound) + false_after_noreturn(NoReturnClass::run_time);
}

std::vector<AddressRange> scored_spans(const Facts& facts, ScoreCategory category, ScoreScope scope) {
  if (scope_scored(category, scope) == ScoreScope::program) return {scored_range(facts)};
  std::vector<AddressRange> out;
  for (const auto& s : facts.file().sections)
    if (scored_in_file_scope(s)) out.push_back({s.address, s.address + s.size});
  return out;
}

CategoryScore score_list(const Facts& facts, ScoreCategory category, const ParsedList& list, ScoreScope scope,
                         ScoreReading reading) {
  return score_list(facts, category, truth_of(facts, category, scope, reading), list, scope, reading);
}

CategoryScore score_list(const Facts& facts, ScoreCategory category, const CategoryTruth& truth, const ParsedList& list,
                         ScoreScope scope, ScoreReading reading) {
  const CategoryTraits& t = traits(category);
  CategoryScore s;
  s.category = category;
  s.scope = scope_scored(category, scope);
  s.reading = reading;
  // What a sound analysis does not reach is no claim to score it by.
  auto unreached = [&](NoReturnClass c) { return reading == ScoreReading::sound && c == NoReturnClass::sound; };
  const std::vector<AddressRange> spans = scored_spans(facts, category, s.scope);

  // Each item once: a repeat is counted, and what is left does not depend
  // on the lines' order. An ignored dispatch's lines are one ignored item.
  TargetSets targets;
  ListedItems items = listed_items(t, truth, list, targets, s);
  auto each_once = [&](auto& kept_items) {
    std::sort(kept_items.begin(), kept_items.end());
    std::size_t kept = 0;
    for (std::size_t at = 0, next; at < kept_items.size(); at = next) {
      for (next = at + 1; next < kept_items.size() && kept_items[next] == kept_items[at];) ++next;
      const Listed k = as_listed(kept_items[at]);
      const std::string* unscored = truth.unscored_at(k.first);
      const char* why = unscored ? unscored->c_str() : ignored_why(t, spans, k);
      if (!why || t.second != SecondField::targets) s.duplicates += next - at - 1;
      if (!why) {
        kept_items[kept++] = kept_items[at];
        continue;
      }
      ++s.ignored;
      // An item that lies outside the scored range, or reaches out of it, is
      // only counted: the C library's code is most of a static file.
      if (unscored || (k.second == k.first && facts.function_containing(k.first)))
        s.ignored_items.push_back({k.first, item_text(t.second, k.first, k.second), why});
    }
    kept_items.resize(kept);
  };
  each_once(items.pairs);
  each_once(items.alone);
  // In the order of the items: by first address, a range before a start alone.
  std::stable_sort(s.ignored_items.begin(), s.ignored_items.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  if (t.alias.when == AliasReading::per_item) {
    bool any = false;
    auto read_through = [&](uint64_t& first) {
      if (auto alias = truth.alias_of(first)) {
        first = *alias;
        ++s.read_through_alias;
        any = true;
      }
    };
    for (auto& k : items.pairs) read_through(k.first);
    for (uint64_t& k : items.alone) read_through(k);
    // Items that now coincide are one: the sites of one caller and callee are one edge.
    if (any) {
      auto merge = [](auto& v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
      };
      merge(items.pairs);
      merge(items.alone);
    }
  }

  const std::vector<TruthItem>& truth_items = truth.items;
  std::vector<bool> matched(truth_items.size(), false);
  std::vector<bool> scored(truth_items.size(), true);
  for (std::size_t i = 0; i < truth_items.size(); ++i) scored[i] = !unreached(truth_items[i].after_noreturn);
  std::vector<uint64_t> false_firsts;
  Counts pairs;
  items.for_each([&](const Listed& k) {
    const TruthItem* at_first = nullptr;
    const TruthItem* hit = hit_of(t, truth_items, k, targets, at_first);
    if (t.second == SecondField::targets && !(at_first && unreached(at_first->after_noreturn))) {
      const std::set<uint64_t>& listed = targets.at(k.first);
      std::size_t right = at_first ? common(listed, at_first->targets) : 0;
      pairs.true_positives += right;
      pairs.false_positives += listed.size() - right;
    }
    if (hit) {
      std::size_t i = static_cast<std::size_t>(hit - truth_items.data());
      // A block named by its start alone and by its start and end counts once.
      if (matched[i]) ++s.duplicates;
      else if (!scored[i]) s.unreached.push_back({k.first, truth_text(t.second, *hit), hit->what, hit->after_noreturn});
      else s.right.push_back({k.first, truth_text(t.second, *hit), hit->what, hit->after_noreturn});
      matched[i] = true;
      return;
    }
    ScoredItem item = false_item(facts, t, s.scope, k, targets, at_first);
    if (unreached(item.after_noreturn)) {
      s.unreached.push_back(std::move(item));
      return;
    }
    if (has_ends(category) && k.second && at_first) {
      NoReturnClass at_call = t.false_where == FalseWhere::block ? ends_at_noreturn_call(facts, k) : NoReturnClass::none;
      if (at_call != NoReturnClass::none) item.after_noreturn = at_call;
      s.wrong_ends.push_back({k.first, at_first->what, *k.second, at_first->second, at_call});
    }
    s.false_items.push_back(std::move(item));
    false_firsts.push_back(k.first);
  });
  for (std::size_t i = 0; i < truth_items.size(); ++i) {
    const TruthItem& want = truth_items[i];
    if (!scored[i]) {
      ++s.unreached_truth;
      continue;
    }
    if (t.second == SecondField::targets) {
      // A dispatch of the truth lies in the program, so its lines were not ignored.
      auto listed = targets.find(want.first);
      pairs.false_negatives += want.targets.size() - (listed != targets.end() ? common(listed->second, want.targets) : 0);
    }
    if (!matched[i]) s.missed.push_back({want.first, truth_text(t.second, want), want.what, want.after_noreturn});
  }
  if (t.second == SecondField::targets) {
    pairs.finish();
    s.pairs = pairs;
  }
  if (t.per_function) count_per_function(facts, truth_items, matched, scored, false_firsts, s);
  s.true_positives = s.right.size();
  s.false_positives = s.false_items.size();
  s.false_negatives = s.missed.size();
  s.finish();
  return s;
}

}  // namespace groundtruth
