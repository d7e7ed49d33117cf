// The reader's facts checked against each other: a stripped file read alone
// (functions from its call-frame entries and entry code) against the same
// file read with its twin, the entry code's `main` against the symbols, the
// C library callees by name; and the predicates on facts with one fault put
// in, for faults that no build setting of the sample produces.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "check_table.h"
#include "deliverables.h"
#include "facts_builder.h"
#include "read_facts.h"
#include "reader_faults.h"
#include "test_name.h"
#include "toolchain.h"

namespace sample_test {
namespace {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::FoundFunction;
using groundtruth::SampleFunction;

const Found& found_in(const Deliverable& d) {
  static std::map<std::string, Found> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::read_found(d.path, d.twin)).first;
  return it->second;
}

const Facts& facts_of(const Deliverable& d) {
  static std::map<std::string, Facts> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::build_facts(found_in(d))).first;
  return it->second;
}

class StrippedFileAlone : public testing::TestWithParam<Deliverable> {};

TEST_P(StrippedFileAlone, FramesFromMainGiveTheTwinsFunctions) {
  const Deliverable& d = GetParam();
  Facts alone = groundtruth::read_facts(d.path, std::nullopt);
  const Facts& named = facts_of(d);
  EXPECT_EQ(alone.located_by(), groundtruth::LocatedBy::structure);
  EXPECT_TRUE(alone.naming_problems().empty()) << alone.naming_problems().front();
  ASSERT_EQ(alone.functions().size(), named.functions().size());
  for (size_t i = 0; i < named.functions().size(); ++i) {
    const auto& a = alone.functions()[i];
    const auto& n = named.functions()[i];
    EXPECT_EQ(a.start, n.start) << n.label();
    EXPECT_EQ(a.end, n.end) << n.label();
    EXPECT_EQ(a.sample, n.sample) << "at " << a.start;
  }
  EXPECT_EQ(alone.reduced(), named.reduced());
  ASSERT_TRUE(alone.number().has_value());
  ASSERT_TRUE(named.number().has_value());
  EXPECT_EQ(alone.number()->address, named.number()->address);
  EXPECT_EQ(alone.number()->size, named.number()->size);
  EXPECT_EQ(alone.number()->values, named.number()->values);
  // Named from its own code, the file holds every property it holds with its twin.
  for (const auto& line : groundtruth::check_all(alone)) EXPECT_TRUE(line.result.ok) << line.property;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileAlone, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

class EveryDeliverable : public testing::TestWithParam<Deliverable> {};

TEST_P(EveryDeliverable, EntryCodeHandsMainToTheCLibrary) {
  const Facts& f = facts_of(GetParam());
  const groundtruth::Function* main = f.function(SampleFunction::main);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(f.main_from_entry().has_value());
  EXPECT_EQ(*f.main_from_entry(), main->start);
}

// Dynamic files reach the C library through PLT entries, static ones through
// symbols with aliases (printf is also _IO_printf): the names must come out
// as the source calls them.
TEST_P(EveryDeliverable, NamesTheCLibraryFunctionsTheProgramCalls) {
  const Facts& f = facts_of(GetParam());
  std::set<std::string> callees;
  for (const auto& t : f.transfers()) {
    if (t.kind == groundtruth::TransferKind::exit_call || t.kind == groundtruth::TransferKind::library_call)
      callees.insert(t.library);
  }
  EXPECT_EQ(callees, (std::set<std::string>{"__isoc99_scanf", "exit", "printf"}));
}

// The program's compiler as .comment strings name it: clang wherever a
// clang string stands among GCC's (the start-up objects' and a static C
// library's), each version once.
TEST(ProgramCompiler, NamedByTheCompilersStrings) {
  using groundtruth::CompilerFamily;
  struct Case {
    std::vector<std::string> comment;
    std::optional<CompilerFamily> family;
    std::vector<std::string> versions;
  };
  const Case cases[] = {
      {{"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"}, CompilerFamily::gcc, {"12.2.0"}},
      {{"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::gcc, {"12.2.0"}},
      {{"GCC: (Debian 14.2.0-19) 14.2.0", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::gcc, {"14.2.0", "12.2.0"}},
      {{"GCC: (Debian 12.2.0-14) 12.2.0", "Debian clang version 14.0.6"}, CompilerFamily::clang, {"14.0.6"}},
      {{"Debian clang version 19.1.7 (3~deb12u1)", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::clang, {"19.1.7"}},
      {{"clang version 16.0.6", "Debian clang version 14.0.6"}, CompilerFamily::clang, {"16.0.6", "14.0.6"}},
      {{"Linker: LLD 14.0.6"}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    auto found = groundtruth::program_compiler({c.comment, ".comment"});
    ASSERT_EQ(found.has_value(), c.family.has_value()) << testing::PrintToString(c.comment);
    if (!found) continue;
    EXPECT_EQ(found->family, *c.family) << testing::PrintToString(c.comment);
    EXPECT_EQ(found->versions, c.versions) << testing::PrintToString(c.comment);
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

// One fault put into what was found in a deliverable (reader_faults.cpp);
// the model built from it then derives everything from the fault.
class PredicateWithFault : public testing::TestWithParam<Fault> {};

TEST_P(PredicateWithFault, ReportsTheProperty) {
  const Fault& fault = GetParam();
  Found found = found_in(deliverable(fault.deliverable));
  fault.put_in(found);
  bool seen = false;
  for (const auto& line : groundtruth::check_all(groundtruth::build_facts(found))) {
    if (line.property != fault.property) continue;
    seen = true;
    EXPECT_TRUE(is_pinned_line(fault.fails_with, groundtruth::format_line(line)));
  }
  EXPECT_TRUE(seen) << "no line for " << fault.property;
}

INSTANTIATE_TEST_SUITE_P(OneFaultEach, PredicateWithFault, testing::ValuesIn(reader_faults()),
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
