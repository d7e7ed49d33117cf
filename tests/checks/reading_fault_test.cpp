// The check on the model built from what the reader found in a deliverable
// with one fault put in (the ReadingFault rows of every property's table of
// wrong cases, tests/wrong_cases), for faults that no build setting of the
// sample produces: each must fail its property with the row's whole line;
// and a tail caller's frame released in other compilers' ways, which passes
// while the tail-call fault still fails it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "check_table.h"
#include "deliverables.h"
#include "facts_builder.h"
#include "pinned_line.h"
#include "reading_faults.h"
#include "test_name.h"
#include "wrong_cases.h"

namespace sample_test {
namespace {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;

// One fault put into what was found in a deliverable; the model built from
// it then derives everything from the fault.
class PredicateWithFault : public testing::TestWithParam<WrongCase> {};

TEST_P(PredicateWithFault, ReportsTheProperty) {
  const WrongCase& c = GetParam();
  const ReadingFault& fault = std::get<ReadingFault>(c.made);
  Found found = found_in(deliverable(fault.deliverable));
  fault.put_in(found);
  bool seen = false;
  for (const auto& line : groundtruth::check_all(groundtruth::build_facts(found))) {
    if (line.property != c.property) continue;
    seen = true;
    EXPECT_TRUE(is_pinned_line(c.fails_with, groundtruth::format_line(line)));
  }
  EXPECT_TRUE(seen) << "no line for " << c.property;
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, PredicateWithFault, testing::ValuesIn(wrong_cases_made_by<ReadingFault>()),
                         [](const auto& info) { return test_name(info.param.name); });

// Other compilers release a tail caller's frame in other ways than the
// sample's build does (x86-64 `sub $N,%rsp … add $N,%rsp` where this one
// pushes and pops a register, `leave` where it pops the frame pointer). The
// facts rewritten to such a form still pass; the tail-call fault still makes
// them fail, so the fault does not hang on one compiler's sequence.
struct ReleaseForm {
  const char* name;
  Pick deliverable;
  SampleFunction function;
  std::function<void(FoundFunction&)> rewrite;  // throws when it finds nothing to rewrite
};

void PrintTo(const ReleaseForm& r, std::ostream* os) { *os << r.name; }

// `sub $bytes,%rsp` or `add $bytes,%rsp` in place of `at`.
groundtruth::Instruction stack_pointer_change(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                              int64_t bytes) {
  using groundtruth::Operand;
  groundtruth::Instruction in = replacement(at, op, op == groundtruth::Opcode::sub ? "sub" : "add");
  in.ops.resize(2);
  in.ops[0].kind = Operand::Kind::reg;
  in.ops[0].reg = groundtruth::Reg::sp;
  in.ops[0].size = 8;
  in.ops[1].kind = Operand::Kind::imm;
  in.ops[1].imm = bytes;
  return in;
}

// Whether the function already releases its frame with `op` (an add to the
// stack pointer, a leave) before its tail jump, as some compilers emit it.
bool already_released_by(const FoundFunction& fn, groundtruth::Opcode op) {
  auto k = last_release_before_tail_jump(fn);
  return k && fn.code[*k].op == op;
}

const ReleaseForm kReleaseForms[] = {
    {"AddToTheStackPointer", kX86_64Dynamic, SampleFunction::TailCallHardCallee,
     [](FoundFunction& fn) {
       // One pushed register becomes a 24-byte frame taken and given back,
       // unless the compiler made the frame that way already (GCC 16 does).
       if (already_released_by(fn, groundtruth::Opcode::add)) return;
       int changed = 0;
       for (auto& in : fn.code) {
         if (in.op != groundtruth::Opcode::push && in.op != groundtruth::Opcode::pop) continue;
         in = stack_pointer_change(
             in, in.op == groundtruth::Opcode::push ? groundtruth::Opcode::sub : groundtruth::Opcode::add, 0x18);
         ++changed;
       }
       require(changed >= 2, "a push and its pops in " + label(fn));
     }},
    {"Leave", kI386Static, SampleFunction::TailCallHardCaller,
     [](FoundFunction& fn) {
       if (already_released_by(fn, groundtruth::Opcode::leave)) return;
       bool changed = false;
       for (auto& in : fn.code) {
         if (in.op != groundtruth::Opcode::pop || in.ops.empty() || !is_register(in.ops[0], groundtruth::Reg::bp))
           continue;
         in = replacement(in, groundtruth::Opcode::leave, "leave");
         changed = true;
       }
       require(changed, "a pop of the frame pointer in " + label(fn));
     }},
};

std::optional<groundtruth::CheckLine> tail_calls_line(const Facts& f) {
  for (const auto& line : groundtruth::check_all(f)) {
    if (line.property == "tail-calls") return line;
  }
  return std::nullopt;
}

class FrameReleasedAnotherWay : public testing::TestWithParam<ReleaseForm> {};

TEST_P(FrameReleasedAnotherWay, PassesAndTheTailCallFaultStillFails) {
  const ReleaseForm& form = GetParam();
  Found f = found_in(deliverable(form.deliverable));
  form.rewrite(function(f, form.function));
  auto rewritten = tail_calls_line(groundtruth::build_facts(f));
  ASSERT_TRUE(rewritten.has_value());
  EXPECT_TRUE(rewritten->result.ok) << rewritten->result.found;

  drop_last_release_before_tail_jump(function(f, form.function));
  auto faulted = tail_calls_line(groundtruth::build_facts(f));
  ASSERT_TRUE(faulted.has_value());
  EXPECT_FALSE(faulted->result.ok) << faulted->result.found;
}

INSTANTIATE_TEST_SUITE_P(OtherCompilers, FrameReleasedAnotherWay, testing::ValuesIn(kReleaseForms),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
