#include "reachability.h"

#include <algorithm>
#include <functional>

namespace groundtruth {

namespace {

// A walk of one function's blocks from its entry: how far into each block
// control comes (none: not at all), and whether it reaches a return.
struct Walk {
  std::vector<std::optional<uint64_t>> reached;
  bool returns = false;
};

// `ends_path(callee)`: a call of that program function does not come back.
// `callee_returns(callee)`: a tail jump to it returns to this function's caller.
Walk walk(const Function& fn, const std::function<bool(FunctionId)>& ends_path,
          const std::function<bool(FunctionId)>& callee_returns) {
  Walk w;
  w.reached.resize(fn.blocks.size());
  std::vector<std::size_t> pending;
  if (auto entry = fn.block_at(fn.start)) pending.push_back(*entry);
  while (!pending.empty()) {
    std::size_t b = pending.back();
    pending.pop_back();
    if (w.reached[b]) continue;
    const BasicBlock& block = fn.blocks[b];
    w.reached[b] = block.end;
    auto first = fn.instruction_at(block.start);
    const Instruction* last = nullptr;
    bool cut = false;
    for (std::size_t i = first.value_or(fn.code.size()); i < fn.code.size() && fn.code[i].address < block.end; ++i) {
      const Instruction& in = fn.code[i];
      last = &in;
      if (!in.is_call) continue;
      const Transfer* t = fn.transfer_at(in.address);
      if (t != nullptr && t->to && t->kind != TransferKind::into_function && ends_path(*t->to)) {
        w.reached[b] = in.next();
        cut = true;
        break;
      }
    }
    if (cut) continue;
    if (last != nullptr && last->is_jump && last->is_indirect && block.successors.empty())
      w.returns = true;  // a jump nothing resolves: it may well return
    for (const BlockEdge& e : block.successors) {
      if (e.kind == EdgeKind::return_) {
        w.returns = true;
      } else if (e.kind == EdgeKind::tail_jump) {
        const Transfer* t = last != nullptr ? fn.transfer_at(last->address) : nullptr;
        // Into the C library, or nowhere known: it may return; exit does not.
        if (t == nullptr || t->kind == TransferKind::library_call) w.returns = true;
        else if (t->to && (t->kind == TransferKind::into_function || callee_returns(*t->to))) w.returns = true;
      } else if (e.to) {
        if (auto next = fn.block_at(*e.to)) pending.push_back(*next);
      }
    }
  }
  return w;
}

// Where a block's code begins to lie only after a call that never returns,
// by one walk against the walk that ends paths only at calls of exit.
std::optional<uint64_t> shadow_from(const BasicBlock& block, const std::optional<uint64_t>& at_all,
                                    const std::optional<uint64_t>& here) {
  if (!at_all) return std::nullopt;  // code nothing reaches: no call's doing
  if (!here) return block.start;
  if (*here < *at_all) return *here;
  return std::nullopt;
}

}  // namespace

void mark_reachability(std::vector<Function>& functions) {
  // The sound reading's functions without a return path, grown to a fixpoint.
  std::vector<bool> no_return(functions.size(), false);
  auto never_back = [&](FunctionId id) { return no_return.at(index_of(id)); };
  auto comes_back = [&](FunctionId id) { return !no_return.at(index_of(id)); };
  for (bool changed = true; changed;) {
    changed = false;
    for (const Function& fn : functions) {
      if (no_return[index_of(fn.id)] || fn.blocks.empty()) continue;
      if (!walk(fn, never_back, comes_back).returns) no_return[index_of(fn.id)] = changed = true;
    }
  }
  auto never_at_run_time = [&](FunctionId id) {
    const Function& f = functions.at(index_of(id));
    return no_return.at(index_of(id)) || (f.sample && never_returns(*f.sample));
  };
  auto nothing = [](FunctionId) { return false; };
  auto always = [](FunctionId) { return true; };
  for (Function& fn : functions) {
    fn.has_return_path = !no_return[index_of(fn.id)];
    const Walk at_all = walk(fn, nothing, always);
    const Walk sound = walk(fn, never_back, comes_back);
    const Walk run_time = walk(fn, never_at_run_time, [&](FunctionId id) { return !never_at_run_time(id); });
    for (std::size_t b = 0; b < fn.blocks.size(); ++b) {
      BasicBlock& block = fn.blocks[b];
      auto from = shadow_from(block, at_all.reached[b], run_time.reached[b]);
      if (!from) continue;
      block.only_after_noreturn_call = AfterNoReturn{*from, shadow_from(block, at_all.reached[b], sound.reached[b]) == from};
    }
  }
}

}  // namespace groundtruth
