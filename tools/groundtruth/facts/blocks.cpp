#include "blocks.h"

#include <set>

namespace groundtruth {

namespace {

// The calls of exit: they end their block, since nothing after them runs.
std::set<uint64_t> exit_calls(const Function& fn) {
  std::set<uint64_t> at;
  for (const auto& t : fn.transfers)
    if (t.kind == TransferKind::exit_call && !t.by_jump) at.insert(t.at);
  return at;
}

const JumpTable* table_at(const std::vector<const JumpTable*>& tables, uint64_t dispatch) {
  for (const JumpTable* t : tables)
    if (t->dispatch == dispatch) return t;
  return nullptr;
}

bool ends_block(const Instruction& in, const std::set<uint64_t>& exits) {
  return in.is_jump || in.is_return || in.stops || (in.is_call && exits.contains(in.address));
}

// Where control goes after the last instruction of a block.
std::vector<BlockEdge> successors(const Function& fn, const std::vector<const JumpTable*>& tables,
                                  const Instruction& last, const std::set<uint64_t>& exits) {
  if (last.is_return) return {{std::nullopt, EdgeKind::return_}};
  if (last.stops || (last.is_call && exits.contains(last.address))) return {};
  if (!last.is_jump) return {{last.next(), EdgeKind::fall_through}};
  if (last.is_conditional) {
    std::vector<BlockEdge> out;
    if (last.target) out.push_back({*last.target, EdgeKind::branch_taken});
    out.push_back({last.next(), EdgeKind::branch_not_taken});
    return out;
  }
  if (last.is_indirect) {
    std::vector<BlockEdge> out;
    if (const JumpTable* t = table_at(tables, last.address)) {
      std::set<uint64_t> seen;
      for (uint64_t target : t->targets)
        if (seen.insert(target).second) out.push_back({target, EdgeKind::switch_case});
    }
    return out;
  }
  if (!last.target) return {};
  return {{*last.target, fn.contains(*last.target) ? EdgeKind::jump : EdgeKind::tail_jump}};
}

}  // namespace

std::vector<BasicBlock> basic_blocks(const Function& fn, const std::vector<const JumpTable*>& tables) {
  std::vector<BasicBlock> blocks;
  if (fn.code.empty()) return blocks;
  const std::set<uint64_t> exits = exit_calls(fn);
  // Leaders: the start, every target inside the function, and whatever
  // follows an instruction that ends a block. A target inside an
  // instruction starts no block; blocks keep to the decoded instructions.
  std::set<uint64_t> leaders{fn.start};
  for (const auto& in : fn.code) {
    if (in.is_jump && in.target && fn.contains(*in.target)) leaders.insert(*in.target);
    if (ends_block(in, exits)) leaders.insert(in.next());
  }
  for (const JumpTable* t : tables)
    for (uint64_t target : t->targets)
      if (fn.contains(target)) leaders.insert(target);
  BasicBlock current{fn.start, fn.start, fn.id, {}, {}};
  for (std::size_t i = 0; i < fn.code.size(); ++i) {
    const Instruction& in = fn.code[i];
    current.end = in.next();
    bool last_of_function = i + 1 == fn.code.size();
    if (!ends_block(in, exits) && !leaders.contains(in.next()) && !last_of_function) continue;
    current.successors = successors(fn, tables, in, exits);
    blocks.push_back(current);
    current = BasicBlock{in.next(), in.next(), fn.id, {}, {}};
  }
  return blocks;
}

}  // namespace groundtruth
