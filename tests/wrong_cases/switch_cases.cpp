// Every way that `switch` must fail: builds that turn the switch into a
// table of results or a tree of comparisons, and readings whose jump
// table, bound or compared argument is not the sample's.
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using F = groundtruth::SampleFunction;

}  // namespace

std::vector<WrongCase> switch_cases() {
  return {
      // Switch conversion turns it into a table of results; without jump tables
      // it becomes a tree of comparisons.
      {"ValueTableSwitch", "switch", BuildSetting{.fixture = "value-table-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL switch: 0 indirect jumps through a table in SwitchStatement, expected one; )line"
       R"line(a table read at 0x804928b: mov eax, dword ptr [eax*4 + 0x804a020])line"},
      {"ComparisonTreeSwitch", "switch",
       BuildSetting{.fixture = "no-jump-table-x86_64-dynamic", .build_of = kX86_64Dynamic},
       R"line(FAIL switch: 0 indirect jumps through a table in SwitchStatement, expected one)line"},
      // Table entries outside the case code, a comparison of the other argument,
      // another bound, a table one entry short or in writable data.
      {"JumpTableEntryLeavesTheFunction", "switch",
       ReadingFault{kI386Static,
                    [](Found& f) { f.jump_tables.at(0).targets.at(7) = function(f, F::DataInText).start; }},
       R"line(FAIL switch: entry 0x8049ad0 is not case code after the jump)line"},
      {"JumpTableEntryBeforeTheDispatch", "switch",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) { f.jump_tables.at(0).targets.at(0) = function(f, F::SwitchStatement).start; }},
       R"line(FAIL switch: entry 0x401220 is not case code after the jump)line"},
      {"SwitchComparesTheSecondArgument", "switch",
       ReadingFault{kI386Static, [](Found& f) { read_second_stack_argument(f, function(f, F::SwitchStatement)); }},
       R"line(FAIL switch: the comparison at 0x8049836 is not of the first argument)line"},
      {"SwitchBoundOfTwenty", "switch",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      bool changed = false;
                      for (auto& in : function(f, F::SwitchStatement).code) {
                        if (in.op != groundtruth::Opcode::cmp || in.ops.size() != 2 ||
                            in.ops[1].kind != groundtruth::Operand::Kind::imm)
                          continue;
                        in.ops[1].imm = 20;
                        changed = true;
                      }
                      require(changed, "a comparison with a constant in SwitchStatement");
                    }},
       R"line(FAIL switch: the jump at 0x401227 follows cmp edi, 0x13; )line"
       R"line(ja 0x40126d; )line"
       R"line(mov eax, edi, not cmp ARG, 19; )line"
       R"line(ja default; )line"
       R"line([mov])line"},
      {"JumpTableOfNineteen", "switch",
       ReadingFault{kI386Dynamic, [](Found& f) { f.jump_tables.at(0).targets.pop_back(); }},
       R"line(FAIL switch: the table has 19 entries)line"},
      {"JumpTableInWritableData", "switch",
       ReadingFault{kReduced, [](Found& f) { f.jump_tables.at(0).section = ".data"; }},
       R"line(FAIL switch: the table at 0x495008 lies in .data)line"},
      // A table entry that is the dispatch jump itself.
      {"JumpTableEntryAtTheDispatch", "switch",
       ReadingFault{kX86_64Dynamic, [](Found& f) { f.jump_tables.at(0).targets.at(3) = f.jump_tables.at(0).dispatch; }},
       R"line(FAIL switch: entry 0x401227 is not case code after the jump)line"},
  };
}

}  // namespace sample_test
