/*
 * Builds the items a category is scored against and names the places that addresses fall in.
 * truth_items takes the file's functions or, through program_items, the program's own facts, then
 * sorts the items and drops repeats by address pair. Whether an item lies after a call that never
 * returns is mostly settled by finding its block and comparing addresses with the point recorded
 * there. The label functions fall back on describe_location when an address isn't where they
 * expect it.
 */
#include "score_truth.h"

#include <algorithm>
#include <map>

#include "text.h"

namespace groundtruth {

namespace {

// The address must not lie below the function's start, as the subtraction is unsigned. A start of
// 0x1000 and an address of 0x1012 give +0x12.
std::string offset_in(const Function& f, uint64_t address) { return f.label() + " +" + hex(address - f.start); }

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

// The result may hold repeats and follows the order of the facts; truth_items sorts and thins it.
std::vector<TruthItem> program_items(const Facts& facts, ScoreCategory category) {
  std::vector<TruthItem> out;
  switch (category) {
    case ScoreCategory::starts:
      for (const auto& f : facts.functions()) out.push_back(item(f.start, 0, f.label(), f.id));
      break;
    case ScoreCategory::ranges:
      for (const auto& f : facts.functions()) out.push_back(item(f.start, f.end, f.label(), f.id));
      break;
    // Each instruction is classed by its own address, so one block can hold both reachable
    // instructions and ones past the call.
    case ScoreCategory::instructions:
      for (const auto& f : facts.functions())
        for (const auto& in : f.code)
          out.push_back(item(in.address, 0, offset_in(f, in.address), f.id, after_noreturn_at(facts, in.address)));
      break;
    case ScoreCategory::blocks:
      // A block whose start runs only after such a call is there as a whole;
      // one whose tail does is listed right when it ends at its end, and a
      // list that ends it at the call has a wrong end there.
      for (const auto& b : facts.blocks())
        out.push_back(item(b.start, b.end, code_label(facts, b.start), b.function, after_noreturn_at(facts, b.start)));
      break;
    case ScoreCategory::cfg_edges:
      // One edge per distinct successor: a conditional jump to the next
      // instruction is one edge, not two.
      for (const auto& b : facts.blocks()) {
        for (const auto& e : b.successors) {
          // A successor without a known address has no TO to compare, so it makes no item.
          if (!e.to) continue;
          const Function* to = facts.function_starting_at(*e.to);
          // A tail jump to a function's start is named by the function alone, without an offset.
          std::string target = e.kind == EdgeKind::tail_jump && to ? to->label() : code_label(facts, *e.to);
          // The edge leaves at the block's end, so the block's record applies even when the
          // block's start still runs. Asking after_noreturn_at about the start would miss that
          // case.
          out.push_back(item(b.start, *e.to, code_label(facts, b.start) + " -> " + target + " (" + to_string(e.kind) + ")",
                         b.function, class_of(b.only_after_noreturn_call)));
        }
      }
      break;
    case ScoreCategory::edges: {
      // Caller and callee by their functions' starts; a call of exit is no
      // edge. An edge made at several sites is one.
      std::map<std::pair<uint64_t, uint64_t>, TruthItem> edges;
      for (const auto& t : facts.transfers()) {
        if (!t.to_function_start()) continue;
        const Function& from = facts.function(t.from);
        const Function& to = facts.function(*t.to);
        // Keyed by both starts, so repeated calls between two functions meet in one entry. The
        // label and kind come from the first site seen.
        auto [it, added] = edges.try_emplace({from.start, to.start});
        TruthItem& edge = it->second;
        if (added) {
          // Assigns the whole item, so it has to come before the site is added below, or that site
          // would be lost.
          edge = item(from.start, to.start, from.label() + " -> " + to.label() + " (" + to_string(t.kind) + ")",
                                   from.id, after_noreturn_at(facts, t.at));
        } else if (after_noreturn_at(facts, t.at) == NoReturnClass::none) {
          edge.after_noreturn = NoReturnClass::none;  // one site runs without such a call before it
        }
        edge.sites.push_back(t.at);
      }
      for (auto& [key, item] : edges) out.push_back(std::move(item));
      break;
    }
    case ScoreCategory::non_returning:
      // Functions without a sample are left out. Here run_time means that the code has a return
      // path though the sample never returns.
      for (const auto& f : facts.functions())
        if (f.sample && never_returns(*f.sample))
          out.push_back(item(f.start, 0, f.label(), f.id, f.has_return_path ? NoReturnClass::run_time : NoReturnClass::none));
      break;
    case ScoreCategory::jump_tables: break;  // scored apart: an item is a set
  }
  return out;
}

}  // namespace

NoReturnClass class_of(const std::optional<AfterNoReturn>& after) {
  if (!after) return NoReturnClass::none;
  return after->sound ? NoReturnClass::sound : NoReturnClass::run_time;
}

// Finds the first block that starts after the address and steps back one, which needs the blocks
// sorted by start. The end is exclusive: with blocks 0x10-0x20 and 0x28-0x30, 0x24 steps back to
// the first and gives null.
const BasicBlock* block_containing(const Facts& facts, uint64_t address) {
  const Function* f = facts.function_containing(address);
  if (f == nullptr) return nullptr;
  auto it = std::upper_bound(f->blocks.begin(), f->blocks.end(), address,
                             [](uint64_t a, const BasicBlock& b) { return a < b.start; });
  if (it == f->blocks.begin()) return nullptr;
  --it;
  return address < it->end ? &*it : nullptr;
}

NoReturnClass after_noreturn_at(const Facts& facts, uint64_t address) {
  const BasicBlock* b = block_containing(facts, address);
  // Code ahead of the recorded point still runs. In a block 0x10-0x30 with that point at 0x20,
  // 0x18 is none and 0x20 takes the block's class.
  if (b == nullptr || !b->only_after_noreturn_call || address < b->only_after_noreturn_call->from)
    return NoReturnClass::none;
  return class_of(b->only_after_noreturn_call);
}

std::vector<TruthItem> truth_items(const Facts& facts, ScoreCategory category, ScoreScope scope) {
  std::vector<TruthItem> out;
  // A category without a file scope falls through to the program's items even when the file scope
  // is asked for.
  if (scope == ScoreScope::file && has_file_scope(category)) {
    for (const auto& f : facts.file_functions()) {
      // A symbol of no size gives a start, but no range to score.
      if (category == ScoreCategory::ranges && f.end == f.start) continue;
      out.push_back(item(f.start, category == ScoreCategory::ranges ? f.end : 0, f.label, f.program));
    }
  } else {
    out = program_items(facts, category);
  }
  // Sorting comes first because unique drops only neighbours. Labels play no part: two symbols
  // with one start make one start item, but ranges 0x10-0x20 and 0x10-0x30 both stay.
  std::sort(out.begin(), out.end(),
            [](const TruthItem& a, const TruthItem& b) { return std::pair(a.first, a.second) < std::pair(b.first, b.second); });
  out.erase(std::unique(out.begin(), out.end(),
                        [](const TruthItem& a, const TruthItem& b) { return a.first == b.first && a.second == b.second; }),
            out.end());
  return out;
}

std::string describe_location(const Facts& facts, uint64_t address, ScoreScope scope) {
  if (scope == ScoreScope::file) {
    if (const FileFunction* f = facts.file_function_containing(address)) return "inside " + f->label + " +" + hex(address - f->start);
    // An address in a program function that no file function covers skips the section search and
    // is described by the program's functions below.
    if (!facts.function_containing(address)) {
      for (const auto& s : facts.file().sections)
        if (s.exec && address >= s.address && address < s.address + s.size) return "in " + s.name + ", in no function";
      return "outside the executable sections";
    }
  }
  const Function* before = nullptr;
  for (const auto& f : facts.functions()) {
    if (f.contains(address)) return "inside " + offset_in(f, address);
    // Keeps the last function passed that ends at or before the address; this is the nearest one
    // as long as the functions come in address order.
    if (f.end <= address) before = &f;
  }
  // Tested before the fill, since number bytes that follow a function would otherwise be described
  // as fill.
  if (facts.number() && address >= facts.number()->address && address < facts.number()->end())
    return "in number +" + hex(address - facts.number()->address);
  if (before) return "in the fill after " + before->label();
  return "between functions";
}

// An address inside a function but not at its start reads as "inside F +0x12", which tells it
// apart from a true start.
std::string function_label(const Facts& facts, uint64_t address) {
  const Function* f = facts.function_starting_at(address);
  return f ? f->label() : describe_location(facts, address);
}

std::string code_label(const Facts& facts, uint64_t address) {
  const Function* f = facts.function_containing(address);
  return f ? offset_in(*f, address) : describe_location(facts, address);
}

}  // namespace groundtruth
