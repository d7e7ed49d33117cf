// The switch: its dispatch through a table of code addresses, and the two
// arguments main passes it.
#include "code_queries.h"
#include "promises.h"
#include "properties.h"

namespace groundtruth {

// The dispatch must come right after one unsigned comparison of the first
// argument with 19: `cmp ARG, 19; ja default; [mov to a 32-bit register,
// which zero-extends]; jmp [index*size + table]`, nothing else in between.
CheckResult check_switch(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  const Function* fn = f.function(SampleFunction::SwitchStatement);
  if (fn == nullptr) return fail("no SwitchStatement");
  std::vector<const JumpTable*> tables;
  for (const auto& t : f.jump_tables()) {
    if (t.function == fn->id) tables.push_back(&t);
  }
  // Zero tables and several both fail. For the message, other operands with an index but no base
  // register are listed too, since a lookup of result values has that shape.
  if (tables.size() != 1) {
    std::string found = std::to_string(tables.size()) + " indirect jumps through a table in SwitchStatement, expected one";
    for (const auto& in : fn->code) {
      for (const auto& op : in.ops) {
        if (op.kind == Operand::Kind::mem && op.index != Reg::none && op.base == Reg::none && !in.is_jump) {
          found += "; a table read at " + hex(in.address) + ": " + describe(in);
        }
      }
    }
    return fail(found);
  }
  const JumpTable& t = *tables[0];
  // The steps below work on positions in fn->code, so the dispatch address becomes an index;
  // value() throws if no instruction starts there.
  size_t j = fn->instruction_at(t.dispatch).value();
  const Instruction& jump = fn->code[j];
  Reg index = jump.ops[0].index;
  std::vector<std::string> problems;

  // Walks back from the jump: k ends at the mov if there is one, else at the jump, so k - 1 must
  // be the ja and k - 2 the cmp. With cmp at 4, ja at 5, mov at 6 and jmp at 7, j is 7 and k is 6;
  // without the mov, j and k are both 6.
  size_t k = j;
  Reg compared = index;
  if (k > 0 && fn->code[k - 1].op == Opcode::mov) {
    const Instruction& mov = fn->code[k - 1];
    // Writing a 32-bit register clears the upper half of the 64-bit one, so the bound tested on
    // the source holds for the whole index. Any other mov leaves k at the jump, where it stands in
    // the place of the ja and fails the test.
    bool zero_extends = mov.ops.size() == 2 && mov.ops[0].kind == Operand::Kind::reg &&
                        mov.ops[1].kind == Operand::Kind::reg && mov.ops[0].size == 4 &&
                        mov.ops[0].reg == index;
    if (zero_extends) {
      compared = mov.ops[1].reg;
      --k;
    }
  }
  const Instruction* branch = k >= 1 ? &fn->code[k - 1] : nullptr;
  const Instruction* cmp = k >= 2 ? &fn->code[k - 2] : nullptr;
  // ja is unsigned, so a negative argument counts as a huge value and goes to the default instead
  // of indexing before the table.
  bool branch_ok = branch != nullptr && branch->op == Opcode::ja && branch->target &&
                   *branch->target > t.dispatch && *branch->target < fn->end;
  bool cmp_ok = cmp != nullptr && cmp->op == Opcode::cmp && cmp->ops.size() == 2 &&
                cmp->ops[0].kind == Operand::Kind::reg && cmp->ops[0].reg == compared &&
                cmp->ops[1].kind == Operand::Kind::imm && cmp->ops[1].imm == kSwitchLastCase;
  if (!cmp_ok || !branch_ok) {
    std::vector<std::string> before;
    for (size_t i = j >= 3 ? j - 3 : 0; i < j; ++i) before.push_back(describe(fn->code[i]));
    problems.push_back("the jump at " + hex(t.dispatch) + " follows " + join(before, "; ") +
                       ", not cmp ARG, " + std::to_string(kSwitchLastCase) + "; ja default; [mov]");
  } else if (!holds_first_argument(*fn, k - 2, cmp->ops[0].reg, f.file().arch)) {
    // Reached only with a matching cmp, so k is at least 2 and cmp is not null.
    problems.push_back("the comparison at " + hex(cmp->address) + " is not of the first argument");
  }

  unsigned pointer = f.file().elf_class == 64 ? 8 : 4;
  if (t.section != kSwitchTableSection) problems.push_back("the table at " + hex(t.address) + " lies in " + t.section);
  if (t.entry_size != pointer) problems.push_back("table entries of " + std::to_string(t.entry_size) + " bytes");
  // The comparison lets 0 to 19 through, so the jump can use twenty entries.
  if (t.targets.size() != kSwitchCases) problems.push_back("the table has " + std::to_string(t.targets.size()) + " entries");
  for (uint64_t target : t.targets) {
    // A target must start an instruction between the jump and the function's end; the first bad
    // entry is enough to report.
    if (target <= t.dispatch || target >= fn->end || !fn->instruction_at(target)) {
      problems.push_back("entry " + hex(target) + " is not case code after the jump");
      break;
    }
  }
  // No table of result values: the dispatch is the only indexed read.
  for (const auto& in : fn->code) {
    if (in.address == t.dispatch) continue;
    for (const auto& op : in.ops) {
      if (op.kind == Operand::Kind::mem && op.index != Reg::none && op.base == Reg::none) {
        problems.push_back("a table read at " + hex(in.address) + ": " + describe(in));
      }
    }
  }
  // A null cmp or branch has added a problem by now, so both can be dereferenced below.
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(describe(*cmp) + "; " + describe(*branch) + (k != j ? "; " + describe(fn->code[k]) : "") + "; " +
              describe(jump) + ": " + std::to_string(kSwitchCases) + " code addresses in " + kSwitchTableSection +
              " at " + hex(t.address) +
              ", all in SwitchStatement after the jump");
}

// Finds the single call in main, then asks how many arguments are set ahead of it and which of
// them SwitchStatement reads. If either function is absent, the call list stays empty and the
// failure says 0 times.
CheckResult check_switch_arguments(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  const Function* main = f.function(SampleFunction::main);
  const Function* sw = f.function(SampleFunction::SwitchStatement);
  std::vector<const Transfer*> calls;
  if (main != nullptr && sw != nullptr) {
    for (const auto& t : main->transfers)
      if (t.kind == TransferKind::call && t.to == sw->id) calls.push_back(&t);
  }
  if (calls.size() != 1) return fail("main calls SwitchStatement " + std::to_string(calls.size()) + " times");
  int set = arguments_set(*main, main->instruction_at(calls[0]->at).value(), f.file().arch);
  // Used in messages only: the System V convention passes the first two integers in registers on
  // x86-64 and on the stack on 32-bit x86.
  std::string where = f.file().arch == Arch::x86_64 ? "%edi and %esi" : "(%esp) and 4(%esp)";
  if (set != 2) {
    return fail("main sets " + std::to_string(set) + " of the two arguments (" + where +
                ") before calling SwitchStatement at " + hex(calls[0]->at));
  }
  // SwitchStatement reads only the first of them.
  if (reads_argument(*sw, 1, f.file().arch)) return fail("SwitchStatement reads its second argument");
  if (!reads_argument(*sw, 0, f.file().arch)) return fail("SwitchStatement does not read its first argument");
  return pass("main sets both arguments (" + where + ") before calling SwitchStatement at " + hex(calls[0]->at) +
              "; SwitchStatement reads only the first");
}

}  // namespace groundtruth
