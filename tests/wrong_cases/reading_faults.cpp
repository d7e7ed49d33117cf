#include "reading_faults.h"

#include <map>
#include <stdexcept>

#include "code_queries.h"
#include "read_facts.h"

namespace sample_test {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;

namespace {

// Whether the instruction gives back stack space that the function took:
// a pop, an add of a constant to the stack pointer, a leave, or the stack
// pointer set from the frame pointer. Compilers release a frame in any of
// these ways before a tail jump.
// The reader names the stack and frame pointers alike in both modes.
bool releases_stack(const groundtruth::Instruction& in) {
  using groundtruth::Opcode;
  using groundtruth::Reg;
  const bool two = in.ops.size() == 2;
  switch (in.op) {
    case Opcode::pop:
    case Opcode::leave:
      return true;
    case Opcode::add:
      return two && is_register(in.ops[0], Reg::sp) && in.ops[1].kind == groundtruth::Operand::Kind::imm;
    case Opcode::mov:
      return two && is_register(in.ops[0], Reg::sp) && is_register(in.ops[1], Reg::bp);
    case Opcode::lea:
      return two && is_register(in.ops[0], Reg::sp) && in.ops[1].base == Reg::bp;
    default:
      return false;
  }
}

}  // namespace

const Found& found_in(const Deliverable& d) {
  static std::map<std::string, Found> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_found(d.path, d.twin)).first;
  return it->second;
}

groundtruth::Function built(const Found& f, const FoundFunction& fn) {
  Facts facts = groundtruth::build_facts(f);
  return *facts.function_starting_at(fn.start);
}

FoundFunction& function(Found& f, SampleFunction name) {
  for (auto& fn : f.functions) {
    if (fn.sample == name) return fn;
  }
  throw std::invalid_argument("no function " + groundtruth::name_of(name));
}

std::string label(const FoundFunction& fn) { return fn.sample ? groundtruth::name_of(*fn.sample) : "a function"; }

void require(bool changed, const std::string& what) {
  if (!changed) throw std::invalid_argument("the fault found nothing to change: " + what);
}

bool is_register(const groundtruth::Operand& op, groundtruth::Reg reg) {
  return op.kind == groundtruth::Operand::Kind::reg && op.reg == reg;
}

groundtruth::Instruction replacement(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                     const std::string& mnemonic) {
  groundtruth::Instruction in;
  in.address = at.address;
  in.size = at.size;
  in.op = op;
  in.mnemonic = mnemonic;
  return in;
}

std::optional<size_t> last_release_before_tail_jump(const FoundFunction& fn) {
  for (size_t i = 1; i < fn.code.size(); ++i) {
    const auto& jump = fn.code[i];
    bool tail_jump = jump.is_jump && !jump.is_conditional && jump.target &&
                     (*jump.target < fn.start || *jump.target >= fn.end);
    if (!tail_jump) continue;
    for (size_t k = i; k-- > 0;) {
      if (releases_stack(fn.code[k])) return k;
    }
  }
  return std::nullopt;
}

void drop_last_release_before_tail_jump(FoundFunction& fn) {
  auto k = last_release_before_tail_jump(fn);
  require(k.has_value(), "a frame release before a tail jump in " + label(fn));
  fn.code[*k] = replacement(fn.code[*k], groundtruth::Opcode::nop, "nop");
}

groundtruth::Instruction& transfer_to(FoundFunction& fn, uint64_t target) {
  for (auto& in : fn.code)
    if ((in.is_call || in.is_jump) && in.target == target) return in;
  throw std::invalid_argument("no call or jump of " + label(fn) + " reaches " + std::to_string(target));
}

size_t call_of(const FoundFunction& fn, uint64_t target, size_t nth) {
  for (size_t i = 0; i < fn.code.size(); ++i)
    if (fn.code[i].is_call && fn.code[i].target == target && nth-- == 0) return i;
  throw std::invalid_argument("no such call");
}

// Offsets are taken from the stack pointer at entry, where the first
// argument lies one word above the return address.
void read_second_stack_argument(Found& f, FoundFunction& fn) {
  const int64_t word = 4;
  const groundtruth::Function model = built(f, fn);
  std::optional<int64_t> frame_depth;  // bytes pushed when the frame pointer took the stack pointer
  for (size_t i = 0; i < fn.code.size(); ++i) {
    const auto& in = fn.code[i];
    if (in.op == groundtruth::Opcode::mov && in.ops.size() == 2 && is_register(in.ops[0], groundtruth::Reg::bp) &&
        is_register(in.ops[1], groundtruth::Reg::sp))
      frame_depth = groundtruth::stack_depth(model, i);
  }
  bool changed = false;
  for (size_t i = 0; i < fn.code.size(); ++i) {
    std::optional<int64_t> depth = groundtruth::stack_depth(model, i);
    for (auto& op : fn.code[i].ops) {
      if (op.kind != groundtruth::Operand::Kind::mem || op.index != groundtruth::Reg::none) continue;
      std::optional<int64_t> base = op.base == groundtruth::Reg::sp   ? depth
                                    : op.base == groundtruth::Reg::bp ? frame_depth
                                                                      : std::nullopt;
      if (base && op.disp - *base == word) {
        op.disp += word;
        changed = true;
      }
    }
  }
  require(changed, "a read of the first stack argument in " + label(fn));
}

}  // namespace sample_test
