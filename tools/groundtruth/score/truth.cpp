#include "truth.h"

#include <algorithm>
#include <map>

#include "locations.h"
#include "text.h"

namespace groundtruth {

namespace {

TruthItem item(uint64_t first, uint64_t second, std::string what, std::optional<FunctionId> function,
               NoReturnClass after = NoReturnClass::none) {
  TruthItem t;
  t.first = first;
  t.second = second;
  t.what = std::move(what);
  t.function = function;
  t.after_noreturn = after;
  return t;
}

// The class of an item made at two places, each of the two classes: a tool
// that reaches either finds it, so it is the one more tools reach. Every
// tool reaches code of no class, a sound analysis run-time code too.
NoReturnClass reached_sooner(NoReturnClass a, NoReturnClass b) {
  if (a == NoReturnClass::none || b == NoReturnClass::none) return NoReturnClass::none;
  if (a == NoReturnClass::run_time || b == NoReturnClass::run_time) return NoReturnClass::run_time;
  return NoReturnClass::sound;
}

// The items in (first, second) order, each once.
CategoryTruth sorted(std::vector<TruthItem> items, std::vector<std::pair<uint64_t, uint64_t>> aliases = {}) {
  auto key = [](const TruthItem& t) { return std::pair(t.first, t.second); };
  std::sort(items.begin(), items.end(), [&](const TruthItem& a, const TruthItem& b) { return key(a) < key(b); });
  items.erase(std::unique(items.begin(), items.end(), [&](const TruthItem& a, const TruthItem& b) { return key(a) == key(b); }),
              items.end());
  std::sort(aliases.begin(), aliases.end());
  aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
  return {std::move(items), std::move(aliases), {}};
}

}  // namespace

std::optional<uint64_t> CategoryTruth::alias_of(uint64_t a) const {
  auto it = std::lower_bound(aliases.begin(), aliases.end(), a, [](const auto& p, uint64_t v) { return p.first < v; });
  if (it == aliases.end() || it->first != a) return std::nullopt;
  return it->second;
}

const std::string* CategoryTruth::unscored_at(uint64_t a) const {
  auto it = std::lower_bound(unscored.begin(), unscored.end(), a, [](const auto& p, uint64_t v) { return p.first < v; });
  return it == unscored.end() || it->first != a ? nullptr : &it->second;
}

CategoryTruth program_starts(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.functions()) out.push_back(item(f.start, 0, f.label(), f.id));
  return sorted(std::move(out));
}

CategoryTruth program_ranges(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.functions()) out.push_back(item(f.start, f.end, f.label(), f.id));
  return sorted(std::move(out));
}

CategoryTruth program_instructions(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.functions())
    for (const auto& in : f.code)
      out.push_back(item(in.address, 0, offset_in(f, in.address), f.id, after_noreturn_at(facts, in.address)));
  return sorted(std::move(out));
}

CategoryTruth program_blocks(const Facts& facts) {
  // A block whose start runs only after such a call is there as a whole;
  // one whose tail does is listed right when it ends at its end, and a list
  // that ends it at the call has a wrong end there.
  std::vector<TruthItem> out;
  for (const auto& b : facts.blocks())
    out.push_back(item(b.start, b.end, code_label(facts, b.start), b.function, after_noreturn_at(facts, b.start)));
  return sorted(std::move(out));
}

CategoryTruth program_blocks_sound(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& b : facts.blocks()) {
    const auto& after = b.only_after_noreturn_call;
    if (after && after->sound && after->from > b.start) {
      out.push_back(item(b.start, after->from, code_label(facts, b.start), b.function));
      out.push_back(item(after->from, b.end, code_label(facts, after->from), b.function, NoReturnClass::sound));
    } else {
      out.push_back(item(b.start, b.end, code_label(facts, b.start), b.function, class_of(after)));
    }
  }
  return sorted(std::move(out));
}

CategoryTruth program_cfg_edges(const Facts& facts) {
  // One edge per distinct successor: a conditional jump to the next
  // instruction is one edge, not two.
  std::vector<TruthItem> out;
  for (const auto& b : facts.blocks()) {
    for (const auto& e : b.successors) {
      if (!e.to) continue;
      const Function* to = facts.function_starting_at(*e.to);
      std::string target = e.kind == EdgeKind::tail_jump && to ? to->label() : code_label(facts, *e.to);
      out.push_back(item(b.start, *e.to, code_label(facts, b.start) + " -> " + target + " (" + to_string(e.kind) + ")",
                         b.function, class_of(b.only_after_noreturn_call)));
    }
  }
  return sorted(std::move(out));
}

CategoryTruth program_jump_tables(const Facts& facts) {
  // An item is a dispatch and the set of its targets; a line may key it by
  // the table's address instead.
  std::vector<TruthItem> out;
  std::vector<std::pair<uint64_t, uint64_t>> aliases;
  for (const auto& t : facts.jump_tables()) {
    const Function* f = facts.function_containing(t.dispatch);
    TruthItem table = item(t.dispatch, 0, describe_location(facts, t.dispatch),
                           f ? std::optional<FunctionId>(f->id) : std::nullopt, after_noreturn_at(facts, t.dispatch));
    table.targets = {t.targets.begin(), t.targets.end()};
    std::sort(table.targets.begin(), table.targets.end());
    table.targets.erase(std::unique(table.targets.begin(), table.targets.end()), table.targets.end());
    out.push_back(std::move(table));
  }
  for (const auto& t : facts.jump_tables()) {
    bool is_dispatch = std::any_of(out.begin(), out.end(), [&](const TruthItem& i) { return i.first == t.address; });
    if (!is_dispatch) aliases.push_back({t.address, t.dispatch});
  }
  return sorted(std::move(out), std::move(aliases));
}

CategoryTruth program_call_edges(const Facts& facts) {
  // Caller and callee by their functions' starts; a call of exit is no
  // edge. An edge made at several sites is one, and a FROM listed as any
  // call or jump site inside a function reads as that function's start.
  std::map<std::pair<uint64_t, uint64_t>, TruthItem> edges;
  std::vector<std::pair<uint64_t, uint64_t>> aliases;
  for (const auto& t : facts.transfers()) {
    const Function& from = facts.function(t.from);
    if (t.at != from.start) aliases.push_back({t.at, from.start});
    if (!t.to_function_start()) continue;
    const Function& to = facts.function(*t.to);
    auto [it, added] = edges.try_emplace({from.start, to.start});
    TruthItem& edge = it->second;
    if (added) {
      edge = item(from.start, to.start, from.label() + " -> " + to.label() + " (" + to_string(t.kind) + ")", from.id,
                  after_noreturn_at(facts, t.at));
    } else {
      edge.after_noreturn = reached_sooner(edge.after_noreturn, after_noreturn_at(facts, t.at));
    }
  }
  std::vector<TruthItem> out;
  for (auto& [key, edge] : edges) out.push_back(std::move(edge));
  return sorted(std::move(out), std::move(aliases));
}

CategoryTruth program_non_returning(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.functions())
    if (f.sample && never_returns(*f.sample))
      out.push_back(item(f.start, 0, f.label(), f.id, f.has_return_path ? NoReturnClass::run_time : NoReturnClass::none));
  return sorted(std::move(out));
}

CategoryTruth program_non_returning_sound(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.functions())
    if (!f.has_return_path) out.push_back(item(f.start, 0, f.label(), f.id));
  return sorted(std::move(out));
}

CategoryTruth file_starts(const Facts& facts) {
  std::vector<TruthItem> out;
  for (const auto& f : facts.file_functions()) out.push_back(item(f.start, 0, f.label, f.program));
  return sorted(std::move(out));
}

CategoryTruth file_ranges(const Facts& facts) {
  // A symbol of no size gives a start, but no range to score: a range
  // listed from it is ignored, and named.
  CategoryTruth truth;
  std::vector<TruthItem> out;
  for (const auto& f : facts.file_functions()) {
    if (f.end != f.start) out.push_back(item(f.start, f.end, f.label, f.program));
    else truth.unscored.push_back({f.start, f.label + ", a symbol of no size: no range to score"});
  }
  truth.items = sorted(std::move(out)).items;
  return truth;
}

}  // namespace groundtruth
