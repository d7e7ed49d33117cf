#include "blocks.h"

#include <algorithm>
#include <set>

namespace groundtruth {

namespace {

bool inside(const Function& fn, uint64_t a) { return a >= fn.start && a < fn.end; }

// The calls of exit: they end their block, since nothing after them runs.
std::set<uint64_t> exit_calls(const Facts& facts) {
  std::set<uint64_t> at;
  for (const auto& t : facts.transfers)
    if (t.kind == TransferKind::exit_call && !t.by_jump) at.insert(t.at);
  return at;
}

const JumpTable* table_at(const Facts& facts, uint64_t dispatch) {
  for (const auto& t : facts.jump_tables)
    if (t.dispatch == dispatch) return &t;
  return nullptr;
}

bool ends_block(const Instruction& in, const std::set<uint64_t>& exits) {
  return in.is_jump || in.is_return || in.op == Opcode::hlt || (in.is_call && exits.contains(in.address));
}

// Where control goes after the last instruction of a block.
std::vector<BlockEdge> successors(const Facts& facts, const Function& fn, const Instruction& last,
                                  const std::set<uint64_t>& exits) {
  if (last.is_return) return {{std::nullopt, EdgeKind::return_}};
  if (last.is_call || last.op == Opcode::hlt) return exits.contains(last.address) || last.op == Opcode::hlt
                                                         ? std::vector<BlockEdge>{}
                                                         : std::vector<BlockEdge>{{last.next(), EdgeKind::fall_through}};
  if (!last.is_jump) return {{last.next(), EdgeKind::fall_through}};
  if (last.is_conditional) {
    std::vector<BlockEdge> out;
    if (last.target) out.push_back({*last.target, EdgeKind::branch_taken});
    out.push_back({last.next(), EdgeKind::branch_not_taken});
    return out;
  }
  if (last.is_indirect) {
    std::vector<BlockEdge> out;
    if (const JumpTable* t = table_at(facts, last.address)) {
      std::set<uint64_t> seen;
      for (uint64_t target : t->targets)
        if (seen.insert(target).second) out.push_back({target, EdgeKind::switch_case});
    }
    return out;
  }
  if (!last.target) return {};
  return {{*last.target, inside(fn, *last.target) ? EdgeKind::jump : EdgeKind::tail_jump}};
}

}  // namespace

std::vector<BasicBlock> basic_blocks(const Facts& facts) {
  const std::set<uint64_t> exits = exit_calls(facts);
  std::vector<BasicBlock> blocks;
  for (const auto& fn : facts.functions) {
    if (fn.code.empty()) continue;
    // Leaders: the start, every target inside the function, and whatever
    // follows an instruction that ends a block. A target inside an
    // instruction starts no block; blocks keep to the decoded instructions.
    std::set<uint64_t> leaders{fn.start};
    for (const auto& in : fn.code) {
      if (in.is_jump && in.target && inside(fn, *in.target)) leaders.insert(*in.target);
      if (ends_block(in, exits)) leaders.insert(in.next());
    }
    for (const auto& t : facts.jump_tables) {
      if (t.function != fn.name || !inside(fn, t.dispatch)) continue;
      for (uint64_t target : t.targets)
        if (inside(fn, target)) leaders.insert(target);
    }
    BasicBlock current{fn.start, fn.start, fn.name, {}};
    for (size_t i = 0; i < fn.code.size(); ++i) {
      const Instruction& in = fn.code[i];
      current.end = in.next();
      bool last_of_function = i + 1 == fn.code.size();
      if (!ends_block(in, exits) && !leaders.contains(in.next()) && !last_of_function) continue;
      current.successors = successors(facts, fn, in, exits);
      blocks.push_back(current);
      current = BasicBlock{in.next(), in.next(), fn.name, {}};
    }
  }
  return blocks;
}

std::vector<FillRange> fill_ranges(const std::vector<Gap>& gaps) {
  std::vector<FillRange> out;
  for (const auto& g : gaps) {
    if (g.fill_end > g.start) out.push_back({g.start, g.fill_end, "nop"});
    if (g.end > g.fill_end) out.push_back({g.fill_end, g.end, g.rest_zero ? "zero" : "other"});
  }
  return out;
}

std::vector<DataInCode> data_in_code(const Facts& facts) {
  std::vector<DataInCode> out;
  if (facts.number) out.push_back({facts.number->address, facts.number->address + facts.number->size, "number"});
  return out;
}

}  // namespace groundtruth
