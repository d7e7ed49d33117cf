#include "code_queries.h"

#include <algorithm>
#include <set>


namespace groundtruth {

namespace {

bool ends_straight_code(const Instruction& in) {
  return in.is_call || in.is_jump || in.is_return;
}

// A register operand of exactly `size` bytes of register `r`.
bool is_reg(const Operand& o, Reg r, int64_t size) {
  return o.kind == Operand::Kind::reg && o.reg == r && o.size == size;
}

// A store to the stack slot at (%esp + offset), as i386 calls pass arguments.
bool stores_to_stack_slot(const Instruction& in, int64_t offset) {
  if (in.op != Opcode::mov || in.ops.size() != 2) return false;
  const Operand& dst = in.ops[0];
  return dst.kind == Operand::Kind::mem && dst.base == Reg::sp && dst.index == Reg::none && dst.disp == offset;
}

// Whether a jump of the function, or a table target of its own, enters it
// at `address`: another path meets the straight code there.
bool entered_by_jump(const std::vector<Instruction>& code, uint64_t address) {
  return std::any_of(code.begin(), code.end(),
                     [&](const Instruction& in) { return in.is_jump && in.target == address; });
}

template <typename T>
std::set<T> intersection(const std::set<T>& a, const std::set<T>& b) {
  std::set<T> out;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.begin()));
  return out;
}

const Reg kArgumentRegisters[] = {Reg::di, Reg::si, Reg::dx, Reg::cx, Reg::r8, Reg::r9};

}  // namespace

std::vector<size_t> successors_of(const Function& fn, size_t i) {
  // The function's blocks say where control goes: after an instruction
  // inside a block the next one, after a block's last instruction its
  // successors (branches, table cases, fall-through; none after a return, an
  // instruction that stops execution or a call of exit), those inside the
  // function.
  const Instruction& in = fn.code[i];
  auto block = std::lower_bound(fn.blocks.begin(), fn.blocks.end(), in.next(),
                                [](const BasicBlock& b, uint64_t end) { return b.end < end; });
  std::vector<size_t> out;
  if (block == fn.blocks.end() || block->end != in.next() || block->start > in.address) {
    if (i + 1 < fn.code.size()) out.push_back(i + 1);
    return out;
  }
  for (const auto& edge : block->successors) {
    if (!edge.to || !fn.contains(*edge.to)) continue;
    if (auto k = fn.instruction_at(*edge.to)) out.push_back(*k);
  }
  return out;
}

PathStep follow_path(const Function& fn, uint64_t address) {
  // Each step moves to another instruction of the function; a loop of
  // unconditional jumps would go on forever, so a path longer than any the
  // program's functions have ends here as if it met nothing.
  constexpr int kMaxSteps = 256;
  for (int steps = 0; steps < kMaxSteps; ++steps) {
    auto i = fn.instruction_at(address);
    if (!i) return {};
    const Instruction& in = fn.code[*i];
    if (in.op == Opcode::cmp || in.op == Opcode::test) return {PathStep::Kind::compare, &in};
    if (in.is_call) return {PathStep::Kind::call, &in};
    if (in.is_return) return {PathStep::Kind::ret, &in};
    if (in.stops) return {};  // execution goes no further
    if (in.is_jump) {
      if (in.is_conditional || !in.target || *in.target < fn.start || *in.target >= fn.end) {
        return {PathStep::Kind::branch, &in};
      }
      address = *in.target;
      continue;
    }
    address = in.next();
  }
  return {};
}

bool only_fill_until_end(const Function& fn, uint64_t address) {
  if (address >= fn.end) return true;
  auto i = fn.instruction_at(address);
  if (!i) return false;
  for (size_t k = *i; k < fn.code.size(); ++k) {
    if (!fn.code[k].is_fill) return false;
  }
  return true;
}

std::optional<int64_t> first_argument_constant(const std::vector<Instruction>& code, size_t call, Arch arch) {
  for (size_t k = call; k-- > 0;) {
    const Instruction& in = code[k];
    // Another path that enters after `in` skips it.
    if (entered_by_jump(code, code[k + 1].address)) break;
    if (ends_straight_code(in)) break;
    if (arch == Arch::x86_64) {
      if (!in.writes(Reg::di)) continue;
      if (in.op == Opcode::xor_ && in.ops.size() == 2 && in.ops[0] == in.ops[1]) return 0;
      if (in.op == Opcode::mov && in.ops.size() == 2 && in.ops[1].kind == Operand::Kind::imm) {
        return in.ops[0].size == 4 ? static_cast<int32_t>(in.ops[1].imm) : in.ops[1].imm;
      }
      return std::nullopt;
    }
    if (stores_to_stack_slot(in, 0)) {
      if (in.ops[1].kind == Operand::Kind::imm) return static_cast<int32_t>(in.ops[1].imm);
      return std::nullopt;
    }
    if (in.op == Opcode::push) {
      if (in.ops.size() == 1 && in.ops[0].kind == Operand::Kind::imm) return static_cast<int32_t>(in.ops[0].imm);
      return std::nullopt;
    }
  }
  return std::nullopt;
}

int arguments_set(const Function& fn, size_t call, Arch arch) {
  // x86-64: the argument registers written since the path's last call.
  // i386: the offsets from the stack pointer of the words written since the
  // path's last call, moved as the stack pointer moves.
  using Written = std::set<int64_t>;
  auto step = [&](size_t i, Written w) {
    const Instruction& in = fn.code[i];
    if (in.is_call) return Written{};
    if (arch == Arch::x86_64) {
      for (size_t r = 0; r < std::size(kArgumentRegisters); ++r)
        if (in.writes(kArgumentRegisters[r])) w.insert(static_cast<int64_t>(r));
      return w;
    }
    auto shifted = [&](int64_t by) {
      Written out;
      for (int64_t o : w)
        if (o + by >= 0) out.insert(o + by);
      return out;
    };
    const bool two = in.ops.size() == 2;
    if (in.op == Opcode::push) {
      w = shifted(4);
      w.insert(0);
    } else if (in.op == Opcode::pop) {
      w = shifted(-4);
    } else if ((in.op == Opcode::sub || in.op == Opcode::add) && two && is_reg(in.ops[0], Reg::sp, 4) &&
               in.ops[1].kind == Operand::Kind::imm) {
      w = shifted(in.op == Opcode::sub ? in.ops[1].imm : -in.ops[1].imm);
    } else if (in.writes(Reg::sp)) {
      w.clear();  // the stack pointer moved in a way not followed here
    } else if (in.op == Opcode::mov && two && in.ops[0].kind == Operand::Kind::mem && in.ops[0].base == Reg::sp &&
               in.ops[0].index == Reg::none) {
      w.insert(in.ops[0].disp);
    }
    return w;
  };
  auto before = along_every_path(fn, Written{}, step, intersection<int64_t>);
  if (call >= before.size() || !before[call]) return 0;
  const Written& w = *before[call];
  const int64_t first = 0;
  const int64_t second = arch == Arch::x86_64 ? 1 : 4;
  return (w.count(first) ? 1 : 0) + (w.count(second) ? 1 : 0);
}

std::vector<std::optional<StackState>> stack_states(const Function& fn, Arch arch) {
  const int64_t word = arch == Arch::x86_64 ? 8 : 4;
  const Reg sp = Reg::sp;
  const Reg bp = Reg::bp;
  auto is_word_reg = [&](const Operand& o, Reg r) { return is_reg(o, r, word); };
  auto step = [&](size_t i, StackState s) {
    const Instruction& in = fn.code[i];
    auto add = [&](int64_t n) {
      if (s.depth) *s.depth += n;
    };
    const bool two = in.ops.size() == 2;
    const bool sets_frame = in.op == Opcode::mov && two && is_word_reg(in.ops[0], bp) && is_word_reg(in.ops[1], sp);
    if (in.op == Opcode::push) {
      add(word);
    } else if (in.op == Opcode::pop) {
      add(-word);
      if (!in.ops.empty() && is_word_reg(in.ops[0], bp)) s.frame.reset();
    } else if ((in.op == Opcode::sub || in.op == Opcode::add) && two && is_word_reg(in.ops[0], sp) &&
               in.ops[1].kind == Operand::Kind::imm) {
      add(in.op == Opcode::sub ? in.ops[1].imm : -in.ops[1].imm);
    } else if (sets_frame) {
      s.frame = s.depth;
    } else if (in.op == Opcode::mov && two && is_word_reg(in.ops[0], sp) && is_word_reg(in.ops[1], bp)) {
      s.depth = s.frame;
    } else if (in.op == Opcode::leave) {
      s.depth = s.frame ? std::optional<int64_t>(*s.frame - word) : std::nullopt;
      s.frame.reset();
    } else if (in.op == Opcode::lea && two && is_word_reg(in.ops[0], sp) && in.ops[1].base == bp &&
               in.ops[1].index == Reg::none) {
      s.depth = s.frame ? std::optional<int64_t>(*s.frame - in.ops[1].disp) : std::nullopt;
    } else if (!in.is_call && in.writes(sp)) {
      s.depth.reset();
    }
    // Any other write of the frame pointer ends what it held.
    if (in.writes(bp) && !sets_frame) s.frame.reset();
    return s;
  };
  // Paths that meet must agree; where they do not, the value there is
  // unknown, and so on every path from there. Each value can only turn
  // unknown once, so the walk ends.
  auto merge = [](StackState a, const StackState& b) {
    if (a.depth != b.depth) a.depth.reset();
    if (a.frame != b.frame) a.frame.reset();
    return a;
  };
  return along_every_path(fn, StackState{0, std::nullopt}, step, merge);
}

bool holds_first_argument(const Function& fn, size_t at, Reg target, Arch arch) {
  using Holders = std::set<Reg>;
  const auto& stack = fn.stack;
  auto step = [&](size_t i, Holders h) {
    const Instruction& in = fn.code[i];
    const bool reg_pair = in.op == Opcode::mov && in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg;
    std::optional<Reg> copy_to;
    if (reg_pair && in.ops[1].kind == Operand::Kind::reg && h.count(in.ops[1].reg)) copy_to = in.ops[0].reg;
    if (arch == Arch::i386 && reg_pair && in.ops[1].kind == Operand::Kind::mem && in.ops[1].index == Reg::none &&
        stack[i]) {
      // i386: the first argument lies 4 bytes above the entry's stack pointer.
      const Operand& m = in.ops[1];
      const StackState& s = *stack[i];
      bool from_sp = m.base == Reg::sp && s.depth && m.disp - *s.depth == 4;
      bool from_bp = m.base == Reg::bp && s.frame && m.disp - *s.frame == 4;
      if (from_sp || from_bp) copy_to = in.ops[0].reg;
    }
    for (Reg r : in.regs_written) h.erase(r);
    if (in.is_call) h.clear();
    if (copy_to) h.insert(*copy_to);
    return h;
  };
  Holders entry = arch == Arch::x86_64 ? Holders{Reg::di} : Holders{};
  auto before = along_every_path(fn, entry, step, intersection<Reg>);
  return at < before.size() && before[at] && before[at]->count(target) > 0;
}

bool reads_argument(const Function& fn, int n, Arch arch) {
  if (n < 0) return false;
  if (arch == Arch::x86_64) {
    if (static_cast<size_t>(n) >= std::size(kArgumentRegisters)) return false;
    const Reg reg = kArgumentRegisters[n];
    // Whether the register may still hold the argument: on some path
    // nothing has written it yet.
    auto step = [&](size_t i, bool holds) { return holds && !fn.code[i].writes(reg) && !fn.code[i].is_call; };
    auto before = along_every_path(fn, true, step, [](bool a, bool b) { return a || b; });
    for (size_t i = 0; i < fn.code.size(); ++i)
      if (before[i] && *before[i] && fn.code[i].reads(reg)) return true;
    return false;
  }
  // i386: the argument's slot lies 4 + 4n bytes above the entry's stack pointer.
  const int64_t slot = 4 + 4 * static_cast<int64_t>(n);
  const auto& stack = fn.stack;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    if (!stack[i]) continue;  // no path reaches it
    for (const auto& op : fn.code[i].ops) {
      if (op.kind != Operand::Kind::mem || op.index != Reg::none) continue;
      if (op.base == Reg::sp && (!stack[i]->depth || op.disp - *stack[i]->depth == slot)) return true;
      if (op.base == Reg::bp && stack[i]->frame && op.disp - *stack[i]->frame == slot) return true;
    }
  }
  return false;
}

std::optional<int64_t> stack_depth(const Function& fn, size_t at) {
  if (at >= fn.stack.size() || !fn.stack[at]) return std::nullopt;
  return fn.stack[at]->depth;
}

}  // namespace groundtruth
