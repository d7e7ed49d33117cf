// Shapes of the program's calls: tail jumps against calls, what follows calls
// of non-returning functions and of exit, bodies not copied between
// functions; and the conditional moves of the i386 code.
#include <algorithm>
#include <map>
#include <set>

#include "code_queries.h"
#include "program.h"
#include "properties.h"

namespace groundtruth {

namespace {

using Pair = std::pair<std::string, std::string>;

std::string arrow(const Pair& p) { return p.first + "->" + p.second; }

std::map<Pair, int> count_transfers(const Facts& f, bool jumps) {
  std::map<Pair, int> out;
  for (const auto& t : f.transfers) {
    if (t.kind == TransferKind::exit_call) continue;
    if ((t.kind == TransferKind::tail_jump) == jumps) ++out[{t.from, t.to}];
  }
  return out;
}

// Which function reaches which, by call or jump: the compiler may repeat a
// call site inside one function, so sites are not counted.
std::set<Pair> reached_pairs(const Facts& f) {
  std::set<Pair> out;
  for (const auto& t : f.transfers) {
    if (t.kind != TransferKind::exit_call) out.insert({t.from, t.to});
  }
  return out;
}

std::set<Pair> pairs(const std::vector<ExpectedTransfer>& list) {
  std::set<Pair> out;
  for (const auto& e : list) out.insert({e.from, e.to});
  return out;
}

// Differences between what the file shows and what the source makes.
std::vector<std::string> compare_pairs(const std::set<Pair>& found, const std::set<Pair>& want,
                                       const std::string& what) {
  std::vector<std::string> out;
  for (const auto& p : want) {
    if (!found.count(p)) out.push_back("no " + what + " " + arrow(p));
  }
  for (const auto& p : found) {
    if (!want.count(p)) out.push_back("unexpected " + what + " " + arrow(p));
  }
  return out;
}

bool refers_to(const Facts& f, const Instruction& in, uint64_t address) {
  for (const auto& op : in.ops) {
    if (op.kind == Operand::Kind::mem && op.base == Reg::none && f.file.address(op.disp) == address) return true;
    if (op.kind == Operand::Kind::imm && !in.target && f.file.address(op.imm) == address) return true;
  }
  return false;
}

std::optional<size_t> index_at(const Function& fn, uint64_t at) { return instruction_index(fn, at); }

}  // namespace

// Full variant: exactly the three calls in tail position are jumps, and
// every other transfer between the program's functions is a call (TailCaller
// also calls TailCallee on its other branch). The reduced variant promises no
// tail jumps, but only TailCaller's call in tail position may be one.
CheckResult check_tail_calls(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  auto jumps = count_transfers(f, true);
  std::vector<std::string> problems;
  std::vector<std::string> shown;
  for (const auto& [pair, n] : jumps) shown.push_back(arrow(pair));
  if (f.reduced) {
    for (const auto& [pair, n] : jumps) {
      if (pair != Pair{"TailCaller", "TailCallee"}) problems.push_back("jump " + arrow(pair));
    }
  } else {
    std::set<Pair> want;
    for (const auto& e : expected_tail_jumps()) want.insert({e.from, e.to});
    for (const auto& p : want) {
      if (!jumps.count(p)) problems.push_back(arrow(p) + " is not a jump");
    }
    for (const auto& [pair, n] : jumps) {
      if (!want.count(pair)) problems.push_back(arrow(pair) + " is a jump, expected a call");
    }
    auto calls = count_transfers(f, false);
    if (!calls.count({"TailCaller", "TailCallee"})) problems.push_back("TailCaller->TailCallee has no call");
    if (!calls.count({"main", "DataInText"})) problems.push_back("main->DataInText is no call");
  }
  for (const auto& t : f.transfers) {
    if (t.kind == TransferKind::exit_call && t.by_jump) problems.push_back(t.from + " jumps to exit");
    // A tail jump leaves the stack as the function found it, so a chain of
    // them runs in constant stack.
    if (t.kind != TransferKind::tail_jump) continue;
    const Function* from = find_function(f, t.from);
    auto depth = stack_depth(*from, *index_at(*from, t.at), f.file.arch);
    if (depth != 0) {
      problems.push_back(arrow({t.from, t.to}) + " at " + hex(t.at) + " jumps with " +
                         (depth ? std::to_string(*depth) + " bytes" : std::string("an unknown amount")) +
                         " of its frame still on the stack");
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass("jumps " + (shown.empty() ? std::string("none") : join(shown)) +
              ", each with its frame released; every other transfer a call");
}

// After each call of a function of `nonret` the caller goes on as if it
// returned: more of its own code follows (not fill, not the next function),
// outside main reached only through that call.
// The drivers' two conditional calls go on to the next test (the comparison
// with 100) and to the call of DataInText.
CheckResult check_nonret_calls(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  std::vector<std::string> problems;
  int calls = 0;
  for (const auto& t : f.transfers) {
    if (t.kind == TransferKind::tail_jump && defined_in_nonret_source(t.to)) {
      problems.push_back(t.from + " jumps to " + t.to + " at " + hex(t.at));
    }
    if (t.kind != TransferKind::noreturn_call) continue;
    ++calls;
    const Function* from = find_function(f, t.from);
    size_t i = *index_at(*from, t.at);
    uint64_t after = from->code[i].next();
    if (only_fill_until_end(*from, after)) {
      problems.push_back("nothing of " + t.from + " follows its call of " + t.to + " at " + hex(t.at));
      continue;
    }
    if (t.from != "main") {
      // Outside main the code after the call is the caller's continuation
      // of that call alone: were it another branch's target as well, the
      // call could be a call of a function that returns.
      if (is_jump_target(f, after)) {
        problems.push_back("the code after " + t.from + "'s call of " + t.to + " at " + hex(t.at) +
                           " is also a jump target");
      }
      continue;
    }
    PathStep next = follow_path(*from, after);
    if (t.to == "NonReturnCallTestEasy") {
      bool to_test = next.kind == PathStep::Kind::compare && next.instruction->ops.size() == 2 &&
                     next.instruction->ops[1].kind == Operand::Kind::imm &&
                     (next.instruction->ops[1].imm == 100 || next.instruction->ops[1].imm == 101);
      if (!to_test) {
        problems.push_back("after main's call of NonReturnCallTestEasy the code meets " +
                           (next.instruction ? describe(*next.instruction) : std::string("nothing")) +
                           ", not the test against 100");
      }
    }
    if (t.to == "NonReturnCallTestHard") {
      const Function* data = find_function(f, "DataInText");
      // A call, or the jump that a tail call of DataInText makes (the tail-calls
      // check reports that one).
      bool to_data = (next.kind == PathStep::Kind::call || next.kind == PathStep::Kind::branch) &&
                     data != nullptr && next.instruction->target == data->start;
      if (!to_data) {
        problems.push_back("after main's call of NonReturnCallTestHard the code meets " +
                           (next.instruction ? describe(*next.instruction) : std::string("nothing")) +
                           ", not the call of DataInText");
      }
    }
  }
  for (const char* callee : {"NonReturnCallTestEasy", "NonReturnCallTestHard"}) {
    bool called = std::any_of(f.transfers.begin(), f.transfers.end(), [&](const Transfer& t) {
      return t.from == "main" && t.to == callee && t.kind == TransferKind::noreturn_call;
    });
    if (!called) problems.push_back(std::string("main does not call ") + callee);
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(calls) + " calls of nonret functions, each followed by more of the caller's code, "
              "outside main reached only through the call; main goes on to its next test and to DataInText");
}

// A call of exit is the last instruction of its path: what follows it is
// fill, the function's end, or code that only a jump reaches. In
// NonReturnCallTestEasy the exit(0) call comes first and is followed
// directly by the exit(-1) path.
CheckResult check_exit_calls(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  std::vector<std::string> problems;
  int calls = 0;
  for (const auto& t : f.transfers) {
    if (t.kind != TransferKind::exit_call) continue;
    ++calls;
    const Function* from = find_function(f, t.from);
    size_t i = *index_at(*from, t.at);
    const Instruction& call = from->code[i];
    if (t.by_jump) {
      problems.push_back(t.from + " jumps to exit at " + hex(t.at));
      continue;
    }
    uint64_t after = call.next();
    if (only_fill_until_end(*from, after)) continue;
    uint64_t code = after;
    for (size_t k = i + 1; k < from->code.size() && from->code[k].is_fill; ++k) code = from->code[k].next();
    if (!is_jump_target(f, code)) {
      problems.push_back("the call of exit at " + hex(t.at) + " in " + t.from + " is followed by " +
                         describe(from->code[i + 1]) + ", which only it can reach");
    }
  }

  const Function* easy = find_function(f, "NonReturnCallTestEasy");
  std::string layout;
  if (easy == nullptr) {
    problems.push_back("no NonReturnCallTestEasy");
  } else {
    std::vector<size_t> exits;
    for (const auto& t : f.transfers) {
      if (t.kind == TransferKind::exit_call && t.from == easy->name) exits.push_back(*index_at(*easy, t.at));
    }
    if (exits.size() != 2) {
      problems.push_back("NonReturnCallTestEasy calls exit " + std::to_string(exits.size()) + " times");
    } else {
      auto first = first_argument_constant(*easy, exits[0], f.file.arch);
      auto second = first_argument_constant(*easy, exits[1], f.file.arch);
      bool straight = easy->code[exits[0]].next() == easy->code[exits[0] + 1].address;
      for (size_t k = exits[0] + 1; k < exits[1]; ++k) {
        const Instruction& in = easy->code[k];
        if (in.is_jump || in.is_call || in.is_return || in.is_fill) straight = false;
      }
      if (first != 0 || second != -1 || !straight) {
        problems.push_back("NonReturnCallTestEasy: first exit(" + (first ? std::to_string(*first) : "?") +
                           ") at " + hex(easy->code[exits[0]].address) + ", then exit(" +
                           (second ? std::to_string(*second) : "?") + ")" +
                           (straight ? "" : " not directly after it") + "; expected exit(0) directly followed by "
                           "the exit(-1) path");
      }
      layout = "; in NonReturnCallTestEasy exit(0) is directly followed by the exit(-1) path";
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(calls) + " calls of exit, each last on its path" + layout);
}

// No function's body is copied into another. What a copy leaves behind in
// the code: calls of the C library or of program functions from a function
// whose source does not make them (or more of them than the source makes),
// jumps into the middle of another function, references to `number` or to
// the switch's table from outside their function, indirect jumps outside
// SwitchStatement, and the "name.suffix" symbols of the compiler's clones.
CheckResult check_no_copied_bodies(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  std::vector<std::string> problems;
  std::set<Pair> library;
  for (const auto& o : f.outside_transfers) {
    if (o.into_program) {
      problems.push_back(o.from + " " + (o.by_jump ? "jumps" : "calls") + " into the middle of " + o.to + " at " +
                         hex(o.target));
    } else {
      library.insert({o.from, o.to.empty() ? hex(o.target) : o.to});
    }
  }
  auto lib = compare_pairs(library, pairs(expected_library_calls(f.reduced)), "C library call");
  problems.insert(problems.end(), lib.begin(), lib.end());
  // Calls and tail jumps alike: which of them is a jump is the tail-calls check's business.
  auto want = pairs(expected_calls(f.reduced));
  if (!f.reduced) {
    auto jumps = pairs(expected_tail_jumps());
    want.insert(jumps.begin(), jumps.end());
  }
  auto calls = compare_pairs(reached_pairs(f), want, "call or jump");
  problems.insert(problems.end(), calls.begin(), calls.end());

  const JumpTable* table = nullptr;
  for (const auto& t : f.jump_tables) {
    if (t.function == "SwitchStatement") table = &t;
  }
  for (const auto& fn : f.functions) {
    for (const auto& in : fn.code) {
      if (f.number && fn.name != "DataInText" && refers_to(f, in, f.number->address)) {
        problems.push_back(fn.name + " refers to number at " + hex(in.address));
      }
      if (table != nullptr && fn.name != "SwitchStatement" && refers_to(f, in, table->address)) {
        problems.push_back(fn.name + " refers to the switch's table at " + hex(in.address));
      }
      if (in.is_jump && in.is_indirect && fn.name != "SwitchStatement") {
        problems.push_back(fn.name + " has an indirect jump at " + hex(in.address));
      }
    }
  }
  if (!f.clone_symbols.empty()) problems.push_back("copies " + join(f.clone_symbols));
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass("every call, jump and table reference where the source makes it; C library calls only from "
              "VariableNumberArgs, TailCallee, TailCallHardCallee (printf), main (scanf), the nonret functions (exit)");
}

CheckResult check_cmov(const Facts& f) {
  if (f.functions.empty()) return names_unknown(f);
  std::vector<std::string> found;
  for (const auto& fn : f.functions) {
    for (const auto& in : fn.code) {
      if (in.op == Opcode::cmov) found.push_back(in.mnemonic + " in " + fn.name + " at " + hex(in.address));
    }
  }
  if (found.empty()) return fail("no conditional move in the program's code");
  return pass(std::to_string(found.size()) + (found.size() == 1 ? " conditional move: " : " conditional moves: ") +
              join(found));
}

}  // namespace groundtruth
