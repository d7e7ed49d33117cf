#include "structural_names.h"

#include <algorithm>
#include <map>
#include <set>

#include "code_queries.h"
#include "file_structure.h"
#include "machine.h"
#include "program.h"
#include "text.h"

namespace groundtruth {

namespace {

// A call or jump from one located function to the start of another.
struct Site {
  size_t instruction = 0;  // index in the caller's code
  size_t callee = 0;       // index in the functions
};

class Naming {
 public:
  Naming(const ElfFile& file, CodeCache& code, std::vector<FoundFunction>& functions)
      : file_(file), functions_(functions) {
    for (size_t i = 0; i < functions_.size(); ++i) by_start_[functions_[i].start] = i;
    // Oversized or reversed ranges are refused when the functions' code is
    // taken; here they have no code and only stay unnamed.
    for (auto& fn : functions_) code_.push_back(&code.code(fn.start, fn.end));
  }

  std::vector<Site> sites(size_t caller) const {
    std::vector<Site> out;
    const auto& code = *code_[caller];
    for (size_t k = 0; k < code.size(); ++k) {
      const Instruction& in = code[k];
      if (!in.target || !(in.is_call || in.is_jump)) continue;
      auto it = by_start_.find(*in.target);
      if (it != by_start_.end() && it->second != caller) out.push_back({k, it->second});
    }
    return out;
  }

  // The functions `caller` reaches, each once, in the order its paths reach
  // them: a site comes before another when the second is reachable from the
  // first and not the other way round. The layout of the code does not
  // matter, only its branches. Empty, with a problem, when the sites do not
  // lie one after another on every path.
  std::vector<size_t> callees_in_path_order(size_t caller) {
    const auto& code = *code_[caller];
    std::map<uint64_t, size_t> at;
    for (size_t k = 0; k < code.size(); ++k) at[code[k].address] = k;
    auto next = [&](size_t k) {
      std::vector<size_t> out;
      const Instruction& in = code[k];
      if (!in.is_return && !in.stops && !(in.is_jump && !in.is_conditional) && k + 1 < code.size()) out.push_back(k + 1);
      if (in.is_jump && in.target) {
        if (auto it = at.find(*in.target); it != at.end()) out.push_back(it->second);
      }
      return out;
    };
    auto reach = [&](size_t from) {
      std::vector<bool> seen(code.size(), false);
      std::vector<size_t> todo = next(from);
      while (!todo.empty()) {
        size_t k = todo.back();
        todo.pop_back();
        if (seen[k]) continue;
        seen[k] = true;
        for (size_t n : next(k)) todo.push_back(n);
      }
      return seen;
    };
    auto list = sites(caller);
    std::vector<std::vector<bool>> reached;
    for (const auto& s : list) reached.push_back(reach(s.instruction));
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto count = [&](size_t i) {
      size_t n = 0;
      for (const auto& s : list) n += reached[i][s.instruction];
      return n;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return count(a) > count(b); });
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      const Site& a = list[order[i]];
      const Site& b = list[order[i + 1]];
      if (!reached[order[i]][b.instruction] || reached[order[i + 1]][a.instruction]) {
        problem(name_of(caller) + "'s calls at " + hex(code[a.instruction].address) + " and " +
                hex(code[b.instruction].address) + " do not follow one another on its paths");
        return {};
      }
    }
    std::vector<size_t> out;
    for (size_t i : order) {
      if (std::find(out.begin(), out.end(), list[i].callee) == out.end()) out.push_back(list[i].callee);
    }
    return out;
  }

  bool assign(size_t index, SampleFunction name) {
    FoundFunction& fn = functions_[index];
    if (fn.sample == name) return false;
    auto taken = std::find_if(functions_.begin(), functions_.end(), [&](const FoundFunction& f) { return f.sample == name; });
    if (fn.sample || taken != functions_.end()) {
      problem(unnamed_function_label(fn.start) + " would be both " +
              groundtruth::name_of(fn.sample ? *fn.sample : *taken->sample) + " and " + groundtruth::name_of(name));
      return false;
    }
    fn.sample = name;
    return true;
  }

  // Names the functions a named caller reaches from the sample's calls and
  // jumps of that caller: one unnamed callee for one name left, or several
  // told apart by how many call sites the source has for each.
  bool name_callees(size_t caller, bool reduced) {
    std::map<size_t, unsigned> file_sites;
    for (const auto& s : sites(caller)) ++file_sites[s.callee];
    auto expected = expected_program_callees(*functions_[caller].sample, reduced);
    std::vector<size_t> unnamed;
    for (const auto& [callee, n] : file_sites) {
      const std::optional<SampleFunction>& name = functions_[callee].sample;
      auto it = std::find_if(expected.begin(), expected.end(), [&](const ExpectedTransfer& t) { return t.to == name; });
      if (!name) {
        unnamed.push_back(callee);
      } else if (it != expected.end()) {
        expected.erase(it);
      } else {
        problem(name_of(caller) + " reaches " + groundtruth::name_of(*name) + ", which the sample's " + name_of(caller) +
                " does not");
        return false;
      }
    }
    if (unnamed.empty()) return false;
    if (unnamed.size() != expected.size()) {
      problem(name_of(caller) + " reaches " + std::to_string(unnamed.size()) + " unnamed functions, the sample's " +
              std::to_string(expected.size()));
      return false;
    }
    if (unnamed.size() == 1) return assign(unnamed[0], expected[0].to);
    std::set<unsigned> counts;
    for (const auto& t : expected) counts.insert(t.sites);
    if (counts.size() != expected.size()) {
      problem("the functions " + name_of(caller) + " reaches cannot be told apart");
      return false;
    }
    bool named = false;
    for (size_t callee : unnamed) {
      auto it = std::find_if(expected.begin(), expected.end(),
                             [&](const ExpectedTransfer& t) { return t.sites == file_sites[callee]; });
      if (it == expected.end()) {
        problem(name_of(caller) + " calls " + unnamed_function_label(functions_[callee].start) + " from " +
                std::to_string(file_sites[callee]) + " sites, which matches none of the sample's callees");
        return named;
      }
      named = assign(callee, it->to) || named;
    }
    return named;
  }

  // DataInText reads `number` through its absolute address: a memory operand
  // with no base register, or an immediate, that points into executable
  // bytes outside every function.
  void find_number(size_t data, std::optional<NumberTable>& number) {
    std::set<uint64_t> found;
    auto consider = [&](uint64_t a) {
      const ElfSection* s = file_.section_at(a);
      if (!holds_code(s)) return;
      for (const auto& fn : functions_) {
        if (a >= fn.start && a < fn.end) return;
      }
      found.insert(a);
    };
    for (const auto& in : *code_[data]) {
      if (in.is_call || in.is_jump) continue;
      for (const auto& op : in.ops) {
        if (op.kind == Operand::Kind::mem && op.base == Reg::none && op.disp != 0) {
          consider(address_of(op.disp, file_.is_64()));
        }
        if (op.kind == Operand::Kind::imm && op.imm != 0) consider(address_of(op.imm, file_.is_64()));
      }
    }
    if (found.size() != 1) {
      std::vector<std::string> shown;
      for (uint64_t a : found) shown.push_back(hex(a));
      problem(found.empty() ? "DataInText reads no absolute address in code bytes outside the functions"
                            : "DataInText reads several absolute addresses in code bytes: " + join(shown));
      return;
    }
    number = NumberTable{*found.begin(), kNumberSize, {}};
  }

  // The C library functions a named function calls, where the sample's
  // function calls one of them and the file's calls one address outside the
  // program: in a static stripped file nothing else names exit or printf.
  void name_library_calls(bool reduced, std::map<uint64_t, std::string>& library) {
    for (size_t i = 0; i < functions_.size(); ++i) {
      std::set<LibraryFunction> want;
      for (const auto& t : expected_library_calls(reduced)) {
        if (t.from == functions_[i].sample) want.insert(t.to);
      }
      std::set<uint64_t> outside;
      for (const auto& in : *code_[i]) {
        if (!in.is_call || !in.target) continue;
        bool inside = std::any_of(functions_.begin(), functions_.end(),
                                  [&](const FoundFunction& f) { return *in.target >= f.start && *in.target < f.end; });
        if (!inside) outside.insert(*in.target);
      }
      if (want.size() == 1 && outside.size() == 1) library.emplace(*outside.begin(), groundtruth::name_of(*want.begin()));
    }
  }

  // Functions of one source that call each other alike (NonReturnCall1 and
  // NonReturnCall2) could trade names unnoticed; the statuses each passes
  // to exit tell them apart, so a named function must pass its own.
  void check_exit_statuses(const std::map<uint64_t, std::string>& library) {
    const Arch arch = file_.is_64() ? Arch::x86_64 : Arch::i386;
    for (size_t i = 0; i < functions_.size(); ++i) {
      if (!functions_[i].sample) continue;
      std::vector<int64_t> want = exit_statuses(*functions_[i].sample);
      std::vector<std::string> passed;
      std::vector<int64_t> found;
      const auto& code = *code_[i];
      for (size_t k = 0; k < code.size(); ++k) {
        if (!code[k].is_call || !code[k].target) continue;
        auto it = library.find(*code[k].target);
        if (it == library.end() || library_function_named(it->second) != LibraryFunction::exit) continue;
        auto status = first_argument_constant(code, k, arch);
        passed.push_back(status ? std::to_string(*status) : "?");
        found.push_back(status.value_or(INT64_MIN));
      }
      std::sort(want.begin(), want.end());
      std::sort(found.begin(), found.end());
      if (found != want) {
        std::vector<std::string> wanted;
        for (int64_t w : exit_statuses(*functions_[i].sample)) wanted.push_back(std::to_string(w));
        auto calls = [](const std::vector<std::string>& statuses) {
          return statuses.empty() ? std::string("no exit") : "exit(" + join(statuses, "), exit(") + ")";
        };
        problem(name_of(i) + " calls " + calls(passed) + ", where the sample's calls " + calls(wanted));
      }
    }
  }

  void problem(const std::string& p) {
    if (std::find(problems_.begin(), problems_.end(), p) == problems_.end()) problems_.push_back(p);
  }
  std::vector<std::string> take_problems() { return std::move(problems_); }

  std::string name_of(size_t index) const {
    const FoundFunction& fn = functions_[index];
    return fn.sample ? groundtruth::name_of(*fn.sample) : unnamed_function_label(fn.start);
  }

 private:
  const ElfFile& file_;
  std::vector<FoundFunction>& functions_;
  std::vector<const std::vector<Instruction>*> code_;
  std::map<uint64_t, size_t> by_start_;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> name_from_structure(const ElfFile& file, CodeCache& code, uint64_t main,
                                             std::vector<FoundFunction>& functions, std::optional<NumberTable>& number,
                                             std::map<uint64_t, std::string>& library) {
  auto at_main = std::find_if(functions.begin(), functions.end(), [&](const FoundFunction& f) { return f.start == main; });
  if (at_main == functions.end()) return {"no call-frame entry starts at main (" + hex(main) + ")"};
  Naming naming(file, code, functions);
  size_t m = at_main - functions.begin();
  naming.assign(m, SampleFunction::main);

  // The variant follows from how many functions the frames give and how many
  // program functions main calls.
  auto callees = naming.callees_in_path_order(m);
  std::optional<bool> reduced;
  for (bool r : {false, true}) {
    if (functions.size() == variant_functions(r).size() && callees.size() == main_calls_in_order(r).size()) reduced = r;
  }
  if (!reduced) {
    auto problems = naming.take_problems();
    problems.push_back(std::to_string(functions.size()) + " functions follow main and main calls " +
                       std::to_string(callees.size()) + " of them: neither variant's (full " +
                       std::to_string(variant_functions(false).size()) + " and " +
                       std::to_string(main_calls_in_order(false).size()) + ", reduced " +
                       std::to_string(variant_functions(true).size()) + " and " +
                       std::to_string(main_calls_in_order(true).size()) + ")");
    return problems;
  }
  auto names = main_calls_in_order(*reduced);
  for (size_t i = 0; i < callees.size(); ++i) naming.assign(callees[i], names[i]);

  // Each newly named function names what it reaches, until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < functions.size(); ++i) {
      if (functions[i].sample) changed = naming.name_callees(i, *reduced) || changed;
    }
  }
  for (size_t i = 0; i < functions.size(); ++i) {
    if (!functions[i].sample) {
      naming.problem("no call or jump of a named function names " + unnamed_function_label(functions[i].start));
    }
  }
  auto data = std::find_if(functions.begin(), functions.end(),
                           [](const FoundFunction& f) { return f.sample == SampleFunction::DataInText; });
  if (data != functions.end()) naming.find_number(data - functions.begin(), number);
  naming.name_library_calls(*reduced, library);
  naming.check_exit_statuses(library);
  return naming.take_problems();
}

}  // namespace groundtruth
