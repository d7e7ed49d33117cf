// Shapes of the program's calls: tail jumps against calls, what follows calls
// of non-returning functions and of exit, bodies not copied between
// functions; and the conditional moves of the i386 code.
#include <algorithm>
#include <map>
#include <set>

#include "code_queries.h"
#include "program.h"
#include "promises.h"
#include "properties.h"

namespace groundtruth {

namespace {

using Pair = std::pair<SampleFunction, SampleFunction>;

// Reports list pairs in the order of their names.
struct ByNames {
  bool operator()(const Pair& a, const Pair& b) const {
    return std::make_pair(name_of(a.first), name_of(a.second)) < std::make_pair(name_of(b.first), name_of(b.second));
  }
};
using PairSet = std::set<Pair, ByNames>;

std::string arrow(const Pair& p) { return name_of(p.first) + "->" + name_of(p.second); }

// The caller and callee of a transfer between two named program functions.
std::optional<Pair> pair_of(const Facts& f, const Transfer& t) {
  if (!t.to) return std::nullopt;
  const auto& from = f.function(t.from).sample;
  const auto& to = f.function(*t.to).sample;
  if (!from || !to) return std::nullopt;
  return Pair{*from, *to};
}

std::map<Pair, int, ByNames> count_transfers(const Facts& f, bool jumps) {
  std::map<Pair, int, ByNames> out;
  for (const auto& t : f.transfers()) {
    if (!t.to_function_start() || (t.kind == TransferKind::tail_jump) != jumps) continue;
    if (auto p = pair_of(f, t)) ++out[*p];
  }
  return out;
}

// How many call sites each function has for each other one, calls and
// jumps alike.
std::map<Pair, unsigned, ByNames> sites_between_functions(const Facts& f) {
  std::map<Pair, unsigned, ByNames> out;
  for (const auto& t : f.transfers())
    if (t.to_function_start())
      if (auto p = pair_of(f, t)) ++out[*p];
  return out;
}

PairSet pairs(const std::vector<ExpectedTransfer>& list) {
  PairSet out;
  for (const auto& e : list) out.insert({e.from, e.to});
  return out;
}

// Differences between the call sites the file shows and those the source
// makes, one pair of caller and callee at a time.
template <typename Map, typename Show>
std::vector<std::string> compare_sites(const Map& found, const Map& want, const std::string& what, Show show) {
  std::vector<std::string> out;
  for (const auto& [p, n] : want) {
    auto it = found.find(p);
    if (it == found.end()) {
      out.push_back("no " + what + " " + show(p));
    } else if (it->second != n) {
      out.push_back(what + " " + show(p) + " at " + std::to_string(it->second) + " call sites, the source has " +
                    std::to_string(n));
    }
  }
  for (const auto& [p, n] : found)
    if (!want.count(p)) out.push_back("unexpected " + what + " " + show(p));
  return out;
}

bool refers_to(const Facts& f, const Instruction& in, uint64_t address) {
  for (const auto& op : in.ops) {
    if (op.kind == Operand::Kind::mem && op.base == Reg::none && f.file().address(op.disp) == address) return true;
    if (op.kind == Operand::Kind::imm && !in.target && f.file().address(op.imm) == address) return true;
  }
  return false;
}

// The returns of `fn` that some path from its entry reaches without a call
// of exit or of a function that never returns.
std::vector<uint64_t> returns_without_nonret_call(const Function& fn) {
  auto ends_return = [&](size_t i) {
    const Transfer* t = fn.transfer_at(fn.code[i].address);
    return t != nullptr && !t->by_jump &&
           (t->kind == TransferKind::exit_call || t->kind == TransferKind::noreturn_call);
  };
  // Whether some path here has called no such function yet.
  auto step = [&](size_t i, bool free) { return free && !ends_return(i); };
  auto before = along_every_path(fn, true, step, [](bool a, bool b) { return a || b; });
  std::vector<uint64_t> out;
  for (size_t i = 0; i < fn.code.size(); ++i)
    if (fn.code[i].is_return && before[i] && *before[i]) out.push_back(fn.code[i].address);
  return out;
}

// The model's transfers of one kind, in address order.
std::vector<const Transfer*> transfers_of_kind(const Facts& f, TransferKind kind) {
  std::vector<const Transfer*> out;
  for (const auto& t : f.transfers())
    if (t.kind == kind) out.push_back(&t);
  return out;
}

// The instruction a transfer of the model's is made by; the model's
// transfers come from its functions' code, so there is always one.
const Instruction& instruction_of(const Facts& f, const Transfer& t) {
  const Function& from = f.function(t.from);
  return from.code.at(from.instruction_at(t.at).value());
}

}  // namespace

// Control goes only to the starts of instructions: every branch, jump,
// call and table target that lands in the program's pieces starts one of
// their instructions, and every call or jump out of them reaches a C
// library entry or a function's start; on every path, taken or not.
CheckResult check_targets(const Facts& f) {
  if (f.functions().empty()) return names_unknown(f);
  if (!f.misplaced_targets().empty()) return fail(join(f.misplaced_targets(), "; "));
  return pass(std::to_string(f.targets_in_program()) +
              " branch, jump, call and table targets of the program's code, each the start of one of its "
              "instructions or of a C library entry or function");
}

// Full variant: exactly the three calls in tail position are jumps, and
// every other transfer between the program's functions is a call (TailCaller
// also calls TailCallee on its other branch). The reduced variant promises no
// tail jumps, but only TailCaller's call in tail position may be one.
CheckResult check_tail_calls(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  auto jumps = count_transfers(f, true);
  std::vector<std::string> problems;
  std::vector<std::string> shown;
  for (const auto& [pair, n] : jumps) shown.push_back(arrow(pair));
  if (f.reduced()) {
    const Pair allowed{kReducedOptionalTailJump.from, kReducedOptionalTailJump.to};
    for (const auto& [pair, n] : jumps) {
      if (pair != allowed) problems.push_back("jump " + arrow(pair));
    }
  } else {
    PairSet want = pairs(expected_tail_jumps());
    for (const auto& p : want) {
      if (!jumps.count(p)) problems.push_back(arrow(p) + " is not a jump");
    }
    for (const auto& [pair, n] : jumps) {
      if (!want.count(pair)) problems.push_back(arrow(pair) + " is a jump, expected a call");
    }
    auto calls = count_transfers(f, false);
    // TailCaller's other branch calls TailCallee; main's last call is no jump either.
    if (!calls.count({SampleFunction::TailCaller, SampleFunction::TailCallee})) {
      problems.push_back("TailCaller->TailCallee has no call");
    }
    if (!calls.count({SampleFunction::main, SampleFunction::DataInText})) problems.push_back("main->DataInText is no call");
  }
  for (const auto& t : f.transfers()) {
    const Function& from = f.function(t.from);
    if (t.kind == TransferKind::exit_call && t.by_jump) problems.push_back(from.label() + " jumps to exit");
    // A jump leaves a function only for the named tail-call targets.
    if (t.by_jump && (t.kind == TransferKind::library_call || t.kind == TransferKind::into_function)) {
      problems.push_back(from.label() + " jumps to " + f.target_label(t) + " at " + hex(t.at));
    }
    // A tail jump leaves the stack as the function found it, so a chain of
    // them runs in constant stack.
    if (t.kind != TransferKind::tail_jump) continue;
    auto depth = stack_depth(from, from.instruction_at(t.at).value());
    if (depth != 0) {
      problems.push_back(from.label() + "->" + f.target_label(t) + " at " + hex(t.at) + " jumps with " +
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
// with the bound) and to the call of DataInText.
CheckResult check_nonret_calls(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  std::vector<std::string> problems;
  // A nonret function is called, never jumped to.
  for (const Transfer* t : transfers_of_kind(f, TransferKind::tail_jump)) {
    const Function& callee = f.function(*t->to);
    if (callee.sample && never_returns(*callee.sample)) {
      problems.push_back(f.function(t->from).label() + " jumps to " + callee.label() + " at " + hex(t->at));
    }
  }
  const auto nonret_calls = transfers_of_kind(f, TransferKind::noreturn_call);
  for (const Transfer* call : nonret_calls) {
    const Transfer& t = *call;
    const Function& caller = f.function(t.from);
    const Function* callee = &f.function(*t.to);
    const Function* from = &caller;
    uint64_t after = instruction_of(f, t).next();
    if (only_fill_until_end(*from, after)) {
      problems.push_back("nothing of " + caller.label() + " follows its call of " + callee->label() + " at " + hex(t.at));
      continue;
    }
    if (!caller.is(SampleFunction::main)) {
      // Outside main the code after the call is the caller's continuation
      // of that call alone: were it another branch's target as well, the
      // call could be a call of a function that returns.
      if (f.is_jump_target(after)) {
        problems.push_back("the code after " + caller.label() + "'s call of " + callee->label() + " at " + hex(t.at) +
                           " is also a jump target");
      }
      continue;
    }
    PathStep next = follow_path(*from, after);
    if (callee->is(SampleFunction::NonReturnCallTestEasy)) {
      // `S1 > bound` compiles to a comparison with the bound or with one more.
      bool to_test = next.kind == PathStep::Kind::compare && next.instruction->ops.size() == 2 &&
                     next.instruction->ops[1].kind == Operand::Kind::imm &&
                     (next.instruction->ops[1].imm == kHardTestBound || next.instruction->ops[1].imm == kHardTestBound + 1);
      if (!to_test) {
        problems.push_back("after main's call of NonReturnCallTestEasy the code meets " +
                           (next.instruction ? describe(*next.instruction) : std::string("nothing")) +
                           ", not the test against " + std::to_string(kHardTestBound));
      }
    }
    if (callee->is(SampleFunction::NonReturnCallTestHard)) {
      const Function* data = f.function(SampleFunction::DataInText);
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
  // A function that never returns has no path to a return that calls
  // neither exit nor another function that never returns.
  for (const auto& fn : f.functions()) {
    if (!fn.sample || !never_returns(*fn.sample)) continue;
    for (uint64_t at : returns_without_nonret_call(fn)) {
      problems.push_back(fn.label() + " returns at " + hex(at) +
                         " on a path that calls neither exit nor a function that never returns");
    }
  }
  for (SampleFunction callee : {SampleFunction::NonReturnCallTestEasy, SampleFunction::NonReturnCallTestHard}) {
    bool called = std::any_of(f.transfers().begin(), f.transfers().end(), [&](const Transfer& t) {
      return t.kind == TransferKind::noreturn_call && pair_of(f, t) == Pair{SampleFunction::main, callee};
    });
    if (!called) problems.push_back("main does not call " + name_of(callee));
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(nonret_calls.size()) + " calls of nonret functions, each followed by more of the caller's code, "
              "outside main reached only through the call; main goes on to its next test and to DataInText");
}

// A call of exit is the last instruction of its path: what follows it is
// fill, the function's end, or code that only a jump reaches. In
// NonReturnCallTestEasy the exit(0) call comes first and is followed
// directly by the exit(-1) path.
CheckResult check_exit_calls(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  std::vector<std::string> problems;
  const auto exit_calls = transfers_of_kind(f, TransferKind::exit_call);
  for (const Transfer* exit_call : exit_calls) {
    const Transfer& t = *exit_call;
    const Function* from = &f.function(t.from);
    size_t i = from->instruction_at(t.at).value();
    const Instruction& call = from->code[i];
    if (t.by_jump) {
      problems.push_back(from->label() + " jumps to exit at " + hex(t.at));
      continue;
    }
    uint64_t after = call.next();
    if (only_fill_until_end(*from, after)) continue;
    uint64_t code = after;
    for (size_t k = i + 1; k < from->code.size() && from->code[k].is_fill; ++k) code = from->code[k].next();
    if (!f.is_jump_target(code)) {
      problems.push_back("the call of exit at " + hex(t.at) + " in " + from->label() + " is followed by " +
                         describe(from->code[i + 1]) + ", which only it can reach");
    }
  }

  const Function* easy = f.function(SampleFunction::NonReturnCallTestEasy);
  std::string layout;
  if (easy == nullptr) {
    problems.push_back("no NonReturnCallTestEasy");
  } else {
    std::vector<size_t> exits;
    for (const auto& t : f.transfers()) {
      if (t.kind == TransferKind::exit_call && t.from == easy->id) exits.push_back(easy->instruction_at(t.at).value());
    }
    if (exits.size() != 2) {
      problems.push_back("NonReturnCallTestEasy calls exit " + std::to_string(exits.size()) + " times");
    } else {
      auto first = first_argument_constant(easy->code, exits[0], f.file().arch);
      auto second = first_argument_constant(easy->code, exits[1], f.file().arch);
      bool straight = easy->code[exits[0]].next() == easy->code[exits[0] + 1].address;
      for (size_t k = exits[0] + 1; k < exits[1]; ++k) {
        const Instruction& in = easy->code[k];
        if (in.is_jump || in.is_call || in.is_return || in.is_fill) straight = false;
      }
      const auto& statuses = exit_statuses(SampleFunction::NonReturnCallTestEasy);
      if (first != statuses.at(0) || second != statuses.at(1) || !straight) {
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
  return pass(std::to_string(exit_calls.size()) + " calls of exit, each last on its path" + layout);
}

// No function's body is copied into another. What a copy leaves behind in
// the code: calls of the C library or of program functions from a function
// whose source does not make them (or more of them than the source makes),
// calls and jumps into the middle of a function, references to `number` or
// to the switch's table from outside their function, indirect jumps outside
// SwitchStatement, indirect calls, and the "name.suffix" symbols of the
// compiler's clones.
CheckResult check_no_copied_bodies(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  std::vector<std::string> problems;
  using LibraryPair = std::pair<std::string, std::string>;  // caller, C library function (or its address)
  std::map<LibraryPair, unsigned> library;
  for (const auto& t : f.transfers()) {
    const Function& from = f.function(t.from);
    if (t.kind == TransferKind::into_function) {
      problems.push_back(from.label() + " " + (t.by_jump ? "jumps" : "calls") + " into the middle of " +
                         f.target_label(t) + " at " + hex(t.target));
    } else if (t.to_library()) {
      ++library[{from.label(), f.target_label(t)}];
    }
  }
  std::map<LibraryPair, unsigned> wanted_library;
  for (const auto& c : expected_library_calls(f.reduced())) wanted_library[{name_of(c.from), name_of(c.to)}] = c.sites;
  auto lib = compare_sites(library, wanted_library, "C library call",
                           [](const LibraryPair& p) { return p.first + "->" + p.second; });
  problems.insert(problems.end(), lib.begin(), lib.end());
  // Calls and tail jumps alike, each call site of the source once: which of
  // them is a jump is the tail-calls check's business.
  std::map<Pair, unsigned, ByNames> want;
  for (const auto& t : call_sites(f.reduced())) want[{t.from, t.to}] = t.sites;
  auto calls = compare_sites(sites_between_functions(f), want, "call or jump", arrow);
  problems.insert(problems.end(), calls.begin(), calls.end());

  const Function* sw = f.function(SampleFunction::SwitchStatement);
  const JumpTable* table = nullptr;
  for (const auto& t : f.jump_tables()) {
    if (sw != nullptr && t.function == sw->id) table = &t;
  }
  for (const auto& fn : f.functions()) {
    for (const auto& in : fn.code) {
      if (f.number() && !fn.is(SampleFunction::DataInText) && refers_to(f, in, f.number()->address)) {
        problems.push_back(fn.label() + " refers to number at " + hex(in.address));
      }
      if (table != nullptr && !fn.is(SampleFunction::SwitchStatement) && refers_to(f, in, table->address)) {
        problems.push_back(fn.label() + " refers to the switch's table at " + hex(in.address));
      }
      if (in.is_jump && in.is_indirect && !fn.is(SampleFunction::SwitchStatement)) {
        problems.push_back(fn.label() + " has an indirect jump at " + hex(in.address));
      }
      // The source calls every function by name.
      if (in.is_call && in.is_indirect) problems.push_back(fn.label() + " has an indirect call at " + hex(in.address));
    }
  }
  if (!f.clone_symbols().empty()) problems.push_back("copies " + join(f.clone_symbols()));
  if (!problems.empty()) return fail(join(problems, "; "));
  // The variant's callers of each C library function, as its source has them.
  auto callers_of = [&](LibraryFunction library) {
    std::vector<std::string> callers;
    for (const auto& c : expected_library_calls(f.reduced()))
      if (c.to == library) callers.push_back(name_of(c.from));
    return join(callers, ", ");
  };
  return pass("every call, jump and table reference where the source makes it; C library calls only from " +
              callers_of(LibraryFunction::printf) + " (printf), " + callers_of(LibraryFunction::scanf) +
              " (scanf), the nonret functions (exit)");
}

CheckResult check_cmov(const Facts& f) {
  if (f.functions().empty()) return names_unknown(f);
  std::vector<std::string> found;
  for (const auto& fn : f.functions()) {
    for (const auto& in : fn.code) {
      if (in.op == Opcode::cmov) found.push_back(in.mnemonic + " in " + fn.label() + " at " + hex(in.address));
    }
  }
  if (found.empty()) return fail("no conditional move in the program's code");
  return pass(std::to_string(found.size()) + (found.size() == 1 ? " conditional move: " : " conditional moves: ") +
              join(found));
}

}  // namespace groundtruth
