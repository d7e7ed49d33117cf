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

}  // namespace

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

std::optional<int64_t> first_argument_constant(const Function& fn, size_t call, Arch arch) {
  for (size_t k = call; k-- > 0;) {
    const Instruction& in = fn.code[k];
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
  bool first = false;
  bool second = false;
  int pushes = 0;
  for (size_t k = call; k-- > 0;) {
    const Instruction& in = fn.code[k];
    if (in.is_call) break;
    if (arch == Arch::x86_64) {
      first = first || in.writes(Reg::di);
      second = second || in.writes(Reg::si);
    } else {
      first = first || stores_to_stack_slot(in, 0);
      second = second || stores_to_stack_slot(in, 4);
      if (in.op == Opcode::push) ++pushes;
    }
  }
  if (pushes >= 2) return 2;
  return (first ? 1 : 0) + (second ? 1 : 0);
}

bool holds_first_argument(const Function& fn, size_t at, Reg target, Arch arch) {
  if (arch == Arch::x86_64) {
    // %rdi on entry, and the registers it is copied to.
    std::set<Reg> holders = {Reg::di};
    for (size_t k = 0; k < at; ++k) {
      const Instruction& in = fn.code[k];
      bool copy = in.op == Opcode::mov && in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg &&
                  in.ops[1].kind == Operand::Kind::reg && holders.count(in.ops[1].reg);
      for (Reg r : in.regs_written) holders.erase(r);
      if (copy) holders.insert(in.ops[0].reg);
    }
    return holders.count(target) > 0;
  }
  // i386: the first argument sits at 4(%esp) on entry; each push moves it up
  // by four, and `mov %esp,%ebp` makes it reachable through %ebp as well.
  // GCC 12 warns about std::optional here without cause; plain flags instead.
  int64_t esp_offset = 4;
  bool esp_known = true;
  int64_t ebp_offset = 0;
  bool ebp_known = false;
  bool loaded = false;
  for (size_t k = 0; k < at; ++k) {
    const Instruction& in = fn.code[k];
    const bool reg_dst = in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg;
    if (in.op == Opcode::push) {
      esp_offset += 4;
    } else if (in.op == Opcode::mov && reg_dst && is_reg(in.ops[0], Reg::bp, 4) && is_reg(in.ops[1], Reg::sp, 4)) {
      ebp_offset = esp_offset;
      ebp_known = esp_known;
      continue;
    } else if (in.op == Opcode::mov && reg_dst && in.ops[0].reg == target &&
               in.ops[1].kind == Operand::Kind::mem && in.ops[1].index == Reg::none) {
      const Operand& m = in.ops[1];
      loaded = (m.base == Reg::sp && esp_known && m.disp == esp_offset) ||
               (m.base == Reg::bp && ebp_known && m.disp == ebp_offset);
      continue;
    } else if (in.writes(Reg::sp)) {
      esp_known = false;  // the stack moved in a way not followed here
    }
    if (in.writes(Reg::bp)) ebp_known = false;
    if (in.writes(target)) loaded = false;
  }
  return loaded;
}

bool reads_argument(const Function& fn, int n, Arch arch) {
  if (arch == Arch::x86_64) {
    static const Reg registers[] = {Reg::di, Reg::si, Reg::dx, Reg::cx, Reg::r8, Reg::r9};
    if (n < 0 || n >= 6) return false;
    const Reg reg = registers[n];
    // In address order: a read before the first write reads the argument.
    for (const auto& in : fn.code) {
      if (in.reads(reg)) return true;
      if (in.writes(reg)) return false;
    }
    return false;
  }
  // i386: the argument's slot is 4 + 4n bytes above the stack pointer on
  // entry; pushes and `mov %esp,%ebp` are followed as in holds_first_argument.
  int64_t esp_offset = 4 + 4 * n;
  bool esp_known = true;
  int64_t ebp_offset = 0;
  bool ebp_known = false;
  for (const auto& in : fn.code) {
    for (const auto& op : in.ops) {
      if (op.kind != Operand::Kind::mem || op.index != Reg::none) continue;
      if ((op.base == Reg::sp && esp_known && op.disp == esp_offset) ||
          (op.base == Reg::bp && ebp_known && op.disp == ebp_offset)) {
        return true;
      }
    }
    if (in.op == Opcode::push) {
      esp_offset += 4;
    } else if (in.op == Opcode::mov && in.ops.size() == 2 && is_reg(in.ops[0], Reg::bp, 4) &&
               is_reg(in.ops[1], Reg::sp, 4)) {
      ebp_offset = esp_offset;
      ebp_known = esp_known;
    } else if (in.writes(Reg::sp)) {
      esp_known = false;
    } else if (in.writes(Reg::bp)) {
      ebp_known = false;
    }
  }
  return false;
}

std::optional<int64_t> stack_depth(const Function& fn, size_t at, Arch arch) {
  const int64_t word = arch == Arch::x86_64 ? 8 : 4;
  const Reg sp = Reg::sp;
  const Reg bp = Reg::bp;
  struct State {
    std::optional<int64_t> depth;
    std::optional<int64_t> frame;  // the depth the frame pointer was set at
  };
  std::vector<std::optional<State>> seen(fn.code.size());
  std::vector<size_t> work = {0};
  seen[0] = State{0, std::nullopt};
  auto is_word_reg = [&](const Operand& o, Reg r) { return is_reg(o, r, word); };
  while (!work.empty()) {
    size_t i = work.back();
    work.pop_back();
    const Instruction& in = fn.code[i];
    State s = *seen[i];
    auto add = [&](int64_t n) {
      if (s.depth) *s.depth += n;
    };
    const bool two = in.ops.size() == 2;
    if (in.op == Opcode::push) {
      add(word);
    } else if (in.op == Opcode::pop) {
      add(-word);
      if (!in.ops.empty() && is_word_reg(in.ops[0], bp)) s.frame.reset();
    } else if ((in.op == Opcode::sub || in.op == Opcode::add) && two && is_word_reg(in.ops[0], sp) &&
               in.ops[1].kind == Operand::Kind::imm) {
      add(in.op == Opcode::sub ? in.ops[1].imm : -in.ops[1].imm);
    } else if (in.op == Opcode::mov && two && is_word_reg(in.ops[0], bp) && is_word_reg(in.ops[1], sp)) {
      s.frame = s.depth;
    } else if (in.op == Opcode::mov && two && is_word_reg(in.ops[0], sp) && is_word_reg(in.ops[1], bp)) {
      s.depth = s.frame;
    } else if (in.op == Opcode::leave) {
      s.depth = s.frame ? std::optional<int64_t>(*s.frame - word) : std::nullopt;
      s.frame.reset();
    } else if (in.op == Opcode::lea && two && is_word_reg(in.ops[0], sp) && in.ops[1].base == bp && in.ops[1].index == Reg::none) {
      s.depth = s.frame ? std::optional<int64_t>(*s.frame - in.ops[1].disp) : std::nullopt;
    } else if (!in.is_call && in.writes(sp)) {
      s.depth.reset();
    }
    std::vector<uint64_t> next;
    if (in.is_jump && in.target && *in.target >= fn.start && *in.target < fn.end) next.push_back(*in.target);
    bool falls_through = !in.is_return && !(in.is_jump && !in.is_conditional);
    if (falls_through) next.push_back(in.next());
    for (uint64_t a : next) {
      auto k = fn.instruction_at(a);
      if (!k) continue;
      if (!seen[*k]) {
        seen[*k] = s;
        work.push_back(*k);
        continue;
      }
      // Paths that meet must agree; where they do not, the depth (or the
      // frame) there is unknown, and so on every path from there. Each value
      // can only turn unknown once, so the walk ends.
      State merged = *seen[*k];
      if (merged.depth != s.depth) merged.depth.reset();
      if (merged.frame != s.frame) merged.frame.reset();
      if (merged.depth != seen[*k]->depth || merged.frame != seen[*k]->frame) {
        seen[*k] = merged;
        work.push_back(*k);
      }
    }
  }
  if (at >= seen.size() || !seen[at]) return std::nullopt;
  return seen[at]->depth;
}

}  // namespace groundtruth
