/*
 * Scores a tool's list against the facts in one category, such as instructions, blocks or edges.
 * score_category turns the lines into pairs of numbers, drops repeats and items outside the scored
 * spans, and looks the rest up in the truth items by binary search; so the truth must be sorted by
 * its two numbers. Items on either side without a partner are kept with a description of where
 * they lie. Jump tables take a path of their own, because there a whole set of targets is
 * compared. Ratios are computed last, from the finished counts.
 */
#include "score_categories.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "score_truth.h"
#include "text.h"

namespace groundtruth {

namespace {

// A listed item: an address, or a (start, end) or (from, to) pair.
using Key = std::pair<uint64_t, uint64_t>;
// A block listed by its start alone.
constexpr uint64_t kNoEnd = std::numeric_limits<uint64_t>::max();

double ratio(std::size_t part, std::size_t whole) {
  // Nothing listed, or nothing to find, scores 0 instead of dividing by zero.
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}

bool in_spans(const std::vector<AddressRange>& spans, uint64_t a) {
  return std::any_of(spans.begin(), spans.end(), [&](const AddressRange& r) { return a >= r.start && a < r.end; });
}

// Here both numbers are addresses in code and both must lie in the scored spans. In the categories
// of has_ends the second number is an exclusive end, which may equal the end of a span and is not
// checked against it.
bool pairs_of_addresses(ScoreCategory c) { return c == ScoreCategory::edges || c == ScoreCategory::cfg_edges; }
bool has_ends(ScoreCategory c) { return c == ScoreCategory::ranges || c == ScoreCategory::blocks; }

std::string key_text(ScoreCategory c, const Key& k) {
  if (pairs_of_addresses(c)) return hex(k.first) + " -> " + hex(k.second);
  // A block listed by its start alone prints one address, so the kNoEnd marker does not reach the
  // report.
  if (c == ScoreCategory::ranges || (c == ScoreCategory::blocks && k.second != kNoEnd)) return hex(k.first) + " " + hex(k.second);
  return hex(k.first);
}

// Where a false item lies, and whether that is code after a call that never returns.
ScoredItem false_item(const Facts& facts, ScoreCategory c, ScoreScope scope, const Key& k) {
  ScoredItem item{key_text(c, k), "", NoReturnClass::none};
  if (c == ScoreCategory::edges) {
    item.where = "from " + function_label(facts, k.first) + " to " + function_label(facts, k.second);
  } else if (c == ScoreCategory::cfg_edges) {
    item.where = "from " + code_label(facts, k.first) + " to " + code_label(facts, k.second);
    // An edge is classed by the block it leaves: if that block holds code that runs only after a
    // call that never returns, the false edge is put down to that.
    if (const BasicBlock* b = block_containing(facts, k.first)) item.after_noreturn = class_of(b->only_after_noreturn_call);
  } else {
    // Categories without a file scope are described in program terms whatever scope was passed.
    item.where = describe_location(facts, k.first, has_file_scope(c) ? scope : ScoreScope::program);
  }
  if (c == ScoreCategory::instructions || c == ScoreCategory::blocks) item.after_noreturn = after_noreturn_at(facts, k.first);
  return item;
}

// A block listed as ending where a call that never returns is.
NoReturnClass ends_at_noreturn_call(const Facts& facts, const Key& k) {
  // The listed start must be the block's own start, and the listed end the address from which its
  // code runs only after the call. For a block 0x10..0x30 with that address at 0x20, the pair 0x10
  // 0x20 is classed, while 0x10 0x24 is not.
  const BasicBlock* b = block_containing(facts, k.first);
  if (b == nullptr || b->start != k.first || !b->only_after_noreturn_call || b->only_after_noreturn_call->from != k.second)
    return NoReturnClass::none;
  return class_of(b->only_after_noreturn_call);
}

// Edges: a FROM that is no function start but a call site inside one reads
// as that function's start, the edge's FROM.
uint64_t caller_of_call_site(const Facts& facts, uint64_t from, bool& mapped) {
  mapped = false;
  // A function start is taken as it stands, even if a transfer also happens at that address.
  if (facts.function_starting_at(from) != nullptr) return from;
  // The binary search needs the transfers sorted by `at`. With a function at 0x1000 that calls
  // from 0x1024, a FROM of 0x1024 becomes 0x1000; an address that is neither comes back unchanged
  // and will usually count as false.
  auto it = std::lower_bound(facts.transfers().begin(), facts.transfers().end(), from,
                             [](const Transfer& t, uint64_t a) { return t.at < a; });
  if (it == facts.transfers().end() || it->at != from) return from;
  mapped = true;
  return facts.function(it->from).start;
}

void count_per_function(const Facts& facts, const std::vector<TruthItem>& truth, const std::vector<bool>& matched,
                        const std::vector<Key>& false_keys, CategoryScore& s) {
  // Indexed by function id, so ids must run from 0 without gaps, in step with functions().
  std::vector<Counts> counts(facts.functions().size());
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (!truth[i].function) continue;
    Counts& c = counts[*truth[i].function];
    (matched[i] ? c.true_positives : c.false_negatives)++;
  }
  // A false item is charged to the function that holds its first address. One that lies in no
  // function is left out, so the rows can add up to less than the category's total.
  for (const Key& k : false_keys)
    if (const Function* f = facts.function_containing(k.first)) counts[f->id].false_positives++;
  for (const auto& f : facts.functions()) {
    counts[f.id].finish();
    s.per_function.push_back({f.id, f.label(), counts[f.id]});
  }
}

// Jump tables: an item is a dispatch and its set of targets. Every line of
// one dispatch adds its targets to that dispatch's set, in whatever order
// the lines come; a line keyed by the table's own address reads as its
// dispatch's. The (dispatch, target) pairs are scored as well.
CategoryScore score_jump_tables(const Facts& facts, const ParsedList& list) {
  CategoryScore s;
  s.category = ScoreCategory::jump_tables;
  const std::vector<AddressRange> spans = scored_spans(facts, s.category, ScoreScope::program);
  std::map<uint64_t, std::set<uint64_t>> truth, listed;
  std::map<uint64_t, uint64_t> dispatch_of_table;
  for (const auto& t : facts.jump_tables()) {
    truth[t.dispatch] = {t.targets.begin(), t.targets.end()};
    dispatch_of_table.emplace(t.address, t.dispatch);
  }
  // A set, so several lines for one dispatch outside the range count as one ignored item.
  std::set<uint64_t> ignored;
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto fields = list.fields(i);
    uint64_t dispatch = fields[0];
    // The address is tried as a dispatch first, and only then as a table's address.
    if (!truth.contains(dispatch)) {
      if (auto it = dispatch_of_table.find(dispatch); it != dispatch_of_table.end()) {
        dispatch = it->second;
        ++s.keyed_by_table_address;
      }
    }
    // Checked after the mapping: a table may lie in a data section outside the scored range while
    // its dispatch is inside.
    if (!in_spans(spans, dispatch)) {
      ignored.insert(dispatch);
      continue;
    }
    auto [it, added] = listed.try_emplace(dispatch);
    // Counts each further line for a dispatch, though its targets are still merged into the set.
    if (!added) ++s.duplicates;
    it->second.insert(fields.begin() + 1, fields.end());
  }
  s.ignored = ignored.size();
  auto text = [](uint64_t dispatch, const std::set<uint64_t>& targets) {
    return hex(dispatch) + " with " + std::to_string(targets.size()) + " targets";
  };
  // Scores single targets next to whole tables. With true targets {A, B, C} and listed {A, B, D},
  // the pairs give 2 right, 1 false and 1 missed, while the table as a whole is not a true
  // positive.
  Counts pairs;
  for (const auto& [dispatch, targets] : listed) {
    auto it = truth.find(dispatch);
    std::size_t right = 0;
    if (it != truth.end())
      for (uint64_t t : targets) right += it->second.contains(t);
    pairs.true_positives += right;
    pairs.false_positives += targets.size() - right;
    // Only an exactly equal set counts. Any other table is listed as false here, and in the loop
    // below also as missed if a real one dispatches there.
    if (it != truth.end() && it->second == targets) {
      ++s.true_positives;
      continue;
    }
    std::string where = describe_location(facts, dispatch);
    if (it != truth.end()) {
      where += ": " + std::to_string(it->second.size() - right) + " targets missing, " +
               std::to_string(targets.size() - right) + " not targets";
    } else {
      where += ": no table dispatches there";
    }
    s.false_items.push_back({text(dispatch, targets), where, after_noreturn_at(facts, dispatch)});
  }
  for (const auto& [dispatch, targets] : truth) {
    auto it = listed.find(dispatch);
    std::size_t right = 0;
    if (it != listed.end())
      for (uint64_t t : targets) right += it->second.contains(t);
    // A table that was not listed at all has right = 0, so all its targets count as missed pairs.
    pairs.false_negatives += targets.size() - right;
    if (it == listed.end() || it->second != targets)
      s.missed.push_back({text(dispatch, targets), describe_location(facts, dispatch), after_noreturn_at(facts, dispatch)});
  }
  pairs.finish();
  s.pairs = pairs;
  s.false_positives = s.false_items.size();
  s.false_negatives = s.missed.size();
  s.finish();
  return s;
}

}  // namespace

// To be called once the three counts are final; it does not update the ratios when a count changes
// later.
void Counts::finish() {
  precision = ratio(true_positives, true_positives + false_positives);
  recall = ratio(true_positives, true_positives + false_negatives);
  double sum = precision + recall;
  f1 = sum == 0 ? 0.0 : 2 * precision * recall / sum;
}

// Counts exact matches of one class, so the classes have to be asked for one by one; `none` gives
// the items that have nothing to do with such calls.
std::size_t CategoryScore::missed_after_noreturn(NoReturnClass c) const {
  return static_cast<std::size_t>(
      std::count_if(missed.begin(), missed.end(), [&](const ScoredItem& i) { return i.after_noreturn == c; }));
}

std::size_t CategoryScore::false_after_noreturn(NoReturnClass c) const {
  return static_cast<std::size_t>(
      std::count_if(false_items.begin(), false_items.end(), [&](const ScoredItem& i) { return i.after_noreturn == c; }));
}

namespace {

// The lookup gets only this table and the category, so the names must keep the order of the
// enumerators. The assertion below catches a missing name, but not two that are swapped.
constexpr const char* kCategoryNames[] = {"starts",      "ranges", "instructions", "blocks",
                                          "cfg-edges",   "jump-tables", "edges",   "non-returning"};
static_assert(std::size(kCategoryNames) == std::size(kScoreCategories));

}  // namespace

const char* to_string(ScoreCategory category) { return name_in(kCategoryNames, category); }

std::string json_name(ScoreCategory category) {
  return category == ScoreCategory::cfg_edges ? "cfg_edges" : to_string(category);
}

// Takes the exact spelling of the table above, hyphens included; anything else gives an empty
// result for the caller to report.
std::optional<ScoreCategory> score_category_named(const std::string& name) {
  for (ScoreCategory c : kScoreCategories)
    if (name == to_string(c)) return c;
  return std::nullopt;
}

const char* to_string(ScoreScope scope) { return scope == ScoreScope::program ? "program" : "file"; }

bool has_file_scope(ScoreCategory category) {
  return category == ScoreCategory::starts || category == ScoreCategory::ranges;
}

// The first two numbers are the fewest and the most fields a line may have, and the text says what
// a line should hold.
ListShape list_shape(ScoreCategory category) {
  switch (category) {
    case ScoreCategory::ranges: return {2, 2, "a start and an end", true};
    case ScoreCategory::blocks: return {1, 2, "a block's start, or its start and end", true};
    case ScoreCategory::edges: return {2, 2, "a caller's start and a callee's start"};
    case ScoreCategory::cfg_edges: return {2, 2, "a block's start and the start of its successor"};
    // No upper limit: a table can have any number of targets on its line.
    case ScoreCategory::jump_tables: return {2, SIZE_MAX, "an indirect jump and its targets"};
    // Covers starts, instructions and non-returning functions.
    default: return {1, 1, "one address"};
  }
}

AddressRange scored_range(const Facts& facts) {
  // An empty range contains no address, so without program functions each listed item is ignored.
  if (facts.functions().empty()) return {0, 0};
  uint64_t end = facts.functions().back().end;
  // Takes the larger end, so the range covers number whether it lies before or after the end of
  // the last function. The functions must be in address order for front() and back() to be the
  // limits.
  if (facts.number()) end = std::max(end, facts.number()->end());
  return {facts.functions().front().start, end};
}

// Program scope gives the one range from the first function to the end of number. File scope gives
// each executable section with contents, which also takes in code that is not the program's.
std::vector<AddressRange> scored_spans(const Facts& facts, ScoreCategory category, ScoreScope scope) {
  if (scope == ScoreScope::program || !has_file_scope(category)) return {scored_range(facts)};
  std::vector<AddressRange> out;
  for (const auto& s : facts.file().sections)
    if (s.exec && s.kind == SectionKind::progbits) out.push_back({s.address, s.address + s.size});
  return out;
}

CategoryScore score_category(const Facts& facts, ScoreCategory category, const ParsedList& list, ScoreScope scope) {
  if (category == ScoreCategory::jump_tables) return score_jump_tables(facts, list);
  CategoryScore s;
  s.category = category;
  // A request for file scope in a category that has none falls back to program scope, and the
  // score records the scope really used.
  s.scope = has_file_scope(category) ? scope : ScoreScope::program;
  const std::vector<AddressRange> spans = scored_spans(facts, category, s.scope);
  const std::vector<TruthItem> truth = truth_items(facts, category, s.scope);

  // Every line as its item, then each item once: a repeat is counted, and
  // what is left does not depend on the lines' order.
  std::vector<Key> keys;
  keys.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    auto f = list.fields(i);
    // Single addresses get 0 as their second number, so their truth items must carry 0 there too,
    // or the comparison below would not match them.
    if (pairs_of_addresses(category) || category == ScoreCategory::ranges) keys.push_back({f[0], f[1]});
    else if (category == ScoreCategory::blocks) keys.push_back({f[0], f.size() > 1 ? f[1] : kNoEnd});
    else keys.push_back({f[0], 0});
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // Five lines with three distinct items give two duplicates. This has to be taken before the
  // filtering below, which shortens the keys for another reason.
  s.duplicates = list.size() - keys.size();

  // An item outside the scored range, a range or block of no length, and an
  // edge with an end outside: no claim about the program.
  std::size_t kept = 0;
  // Moves the kept keys to the front of the same vector. `kept` never runs ahead of the key being
  // read, so nothing is overwritten before it is seen, and the order stays sorted.
  for (const Key& k : keys) {
    bool out = !in_spans(spans, k.first) || (pairs_of_addresses(category) && !in_spans(spans, k.second)) ||
               (has_ends(category) && k.second == k.first);
    if (out) ++s.ignored;
    else keys[kept++] = k;
  }
  keys.resize(kept);

  // Runs after the range check, so a call site had to be in range itself. from_call_sites counts
  // the addresses mapped, before equal edges are merged; that merging does not add to
  // `duplicates`.
  if (category == ScoreCategory::edges) {
    bool any_mapped = false;
    for (Key& k : keys) {
      bool mapped = false;
      k.first = caller_of_call_site(facts, k.first, mapped);
      s.from_call_sites += mapped;
      any_mapped = any_mapped || mapped;
    }
    // Call sites of one caller and callee are one edge.
    if (any_mapped) {
      // Mapping can break the order and create equal keys. Without this step two calls of one
      // callee from the same function would meet the same truth item twice, and the second would
      // count as a duplicate line.
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
  }

  std::vector<bool> matched(truth.size(), false);
  std::vector<Key> false_keys;
  for (const Key& k : keys) {
    auto it = std::lower_bound(truth.begin(), truth.end(), Key{k.first, k.second == kNoEnd ? 0 : k.second},
                               [](const TruthItem& t, const Key& key) { return Key{t.first, t.second} < key; });
    // A block's start alone names the block that starts there.
    if (category == ScoreCategory::blocks && k.second == kNoEnd) {
      // Searches by start only, since kNoEnd is a marker and not an end to compare.
      it = std::lower_bound(truth.begin(), truth.end(), k.first,
                            [](const TruthItem& t, uint64_t a) { return t.first < a; });
    }
    bool hit = it != truth.end() && it->first == k.first && (k.second == kNoEnd || it->second == k.second);
    if (hit) {
      std::size_t i = static_cast<std::size_t>(it - truth.begin());
      // A block named by its start alone and by its start and end counts once.
      if (matched[i]) ++s.duplicates;
      else ++s.true_positives;
      matched[i] = true;
      continue;
    }
    ScoredItem item = false_item(facts, category, s.scope, k);
    // A range or block with the right start and a wrong end is noted in wrong_ends as well. It
    // remains a false item, and its true counterpart a missed one: truth 0x10 0x30 with 0x10 0x20
    // listed adds one to each. A block listed without an end cannot match here, as its start would
    // already have been a hit.
    if (has_ends(category)) {
      auto start = std::lower_bound(truth.begin(), truth.end(), k.first,
                                    [](const TruthItem& t, uint64_t a) { return t.first < a; });
      if (start != truth.end() && start->first == k.first) {
        // When the tool stopped the block at a call that never returns, that class replaces the
        // one false_item chose.
        NoReturnClass at_call = category == ScoreCategory::blocks ? ends_at_noreturn_call(facts, k) : NoReturnClass::none;
        if (at_call != NoReturnClass::none) item.after_noreturn = at_call;
        s.wrong_ends.push_back({k.first, start->what, k.second, start->second, at_call});
      }
    }
    s.false_items.push_back(std::move(item));
    // Keeps the numbers beside the printed item, because count_per_function needs the address to
    // find the function.
    false_keys.push_back(k);
  }
  // Goes through the truth in its own order, so the missed items come out sorted by address.
  for (std::size_t i = 0; i < truth.size(); ++i) {
    if (matched[i]) continue;
    std::string item = key_text(category, {truth[i].first, truth[i].second});
    s.missed.push_back({item, truth[i].what, truth[i].after_noreturn});
  }
  bool per_function = category == ScoreCategory::instructions || category == ScoreCategory::blocks ||
                      category == ScoreCategory::cfg_edges || category == ScoreCategory::edges;
  if (per_function) count_per_function(facts, truth, matched, false_keys, s);
  // Taken from the finished lists, so the counts and the items reported cannot disagree; finish()
  // then needs all three counts.
  s.false_positives = s.false_items.size();
  s.false_negatives = s.missed.size();
  s.finish();
  return s;
}

}  // namespace groundtruth
