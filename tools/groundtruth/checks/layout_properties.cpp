// Placement of the program's pieces in the code section: the functions in
// link order with only fill between them, `number` after DataInText, and in
// the reduced variant every function a piece of its own.
#include <algorithm>

#include "code_queries.h"
#include "program.h"
#include "properties.h"

namespace groundtruth {

namespace {

uint64_t align16(uint64_t a) { return (a + 15) & ~uint64_t{15}; }

const Gap* gap_between(const Facts& f, const std::string& after, const std::string& before) {
  for (const auto& g : f.gaps) {
    if (g.after == after && g.before == before) return &g;
  }
  return nullptr;
}

size_t source_rank(const std::string& name) {
  const auto& sources = program_sources();
  return std::find(sources.begin(), sources.end(), source_of(name)) - sources.begin();
}

std::string values(const std::vector<int32_t>& v) {
  std::vector<std::string> s;
  for (int32_t x : v) s.push_back(std::to_string(x));
  return join(s, " ");
}

}  // namespace

CheckResult check_layout(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  std::vector<std::string> order;
  for (const auto& fn : f.functions) order.push_back(fn.name);
  auto expected = variant_functions(f.reduced);
  std::vector<std::string> problems;

  if (f.reduced) {
    // The reduced variant keeps the link order of the sources; the order of
    // the functions within one source is free.
    auto sorted = order;
    auto want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    bool by_source = std::is_sorted(order.begin(), order.end(), [](const std::string& a, const std::string& b) {
      return source_rank(a) < source_rank(b);
    });
    if (sorted != want || !by_source) problems.push_back("order " + join(order, " "));
  } else if (order != expected) {
    problems.push_back("order " + join(order, " "));
  }
  for (size_t i = 0; i < f.functions.size(); ++i) {
    const Function& a = f.functions[i];
    if (a.start % 16 != 0) problems.push_back(a.name + " starts at " + hex(a.start) + ", not on 16 bytes");
    // A function ends at its last instruction: fill at its end belongs to
    // the gap after it (no-operation instructions inside it may be its own).
    size_t code_end = a.code.size();
    while (code_end > 0 && a.code[code_end - 1].is_fill) --code_end;
    if (code_end < a.code.size()) {
      uint64_t fill_start = a.code[code_end].address;
      problems.push_back(a.name + " ends in " + std::to_string(a.end - fill_start) + " bytes of fill at " +
                         hex(fill_start) + "-" + hex(a.end));
    }
    if (i + 1 == f.functions.size()) break;
    const Function& b = f.functions[i + 1];
    if (b.start < a.end) {
      problems.push_back(a.name + " and " + b.name + " overlap");
      continue;
    }
    const Gap* g = gap_between(f, a.name, b.name);
    if (g == nullptr) {
      problems.push_back("something lies between " + a.name + " and " + b.name);
    } else if (g->fill_end != g->end) {
      problems.push_back("the gap after " + a.name + " at " + hex(g->fill_end) + " is not no-operation fill");
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(order.size()) + " functions together in link order at " + hex(f.functions.front().start) +
              "-" + hex(f.functions.back().end) + ", each on 16 bytes and ending at its last instruction, gaps only " +
              "no-operation fill");
}

CheckResult check_number(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  if (!f.number) return fail("no symbol number");
  const NumberTable& n = *f.number;
  const Function* data = find_function(f, "DataInText");
  if (data == nullptr) return fail("no DataInText");
  std::vector<std::string> problems;

  const SectionInfo* section = nullptr;
  for (const auto& s : f.file.sections) {
    if (s.alloc && n.address >= s.address && n.address < s.address + s.size) section = &s;
  }
  std::string where = section == nullptr ? "no section" : section->name;
  if (section == nullptr || section != active_text(f) || section->write) {
    problems.push_back("number lies in " + where + ", not in the active code section .text");
  }
  if (n.size != kNumberSize) problems.push_back("number is " + std::to_string(n.size) + " bytes");
  if (n.values != kNumberValues) problems.push_back("values " + values(n.values));
  if (n.address % 16 != 0) problems.push_back("number at " + hex(n.address) + " is not on 16 bytes");

  uint64_t boundary = align16(data->end);
  const Gap* g = gap_between(f, "DataInText", "number");
  std::string placement;
  if (g == nullptr) {
    problems.push_back("number does not follow DataInText");
  } else if (!f.reduced) {
    // Full variant: the first 16-byte boundary after DataInText's code.
    if (n.address != boundary || g->fill_end != g->end) {
      problems.push_back("number at " + hex(n.address) + ", first 16-byte boundary after DataInText is " +
                         hex(boundary) + ", fill up to " + hex(g->fill_end));
    }
    placement = "at the first 16-byte boundary after DataInText";
  } else {
    // Reduced variant: fill to that boundary, then 48 zero bytes.
    if (g->fill_end != boundary || n.address != boundary + 48 || !g->rest_zero) {
      problems.push_back("number at " + hex(n.address) + ", expected 48 zero bytes after " + hex(boundary) +
                         " (fill up to " + hex(g->fill_end) + (g->rest_zero ? ", zeros" : ", not all zero") + ")");
    }
    placement = "48 zero bytes after the first 16-byte boundary after DataInText";
  }

  // DataInText reads the table through its absolute address.
  const Instruction* reader = nullptr;
  for (const auto& in : data->code) {
    for (const auto& op : in.ops) {
      if (op.kind == Operand::Kind::mem && op.base == Reg::none && f.file.address(op.disp) == n.address) reader = &in;
    }
  }
  if (reader == nullptr) problems.push_back("DataInText does not read number through its absolute address");

  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(kNumberSize) + " bytes in .text at " + hex(n.address) + ", " + placement + ", values " + values(n.values) +
              ", read by DataInText at " + hex(reader->address) + " through its absolute address");
}

CheckResult check_separate_pieces(const Facts& f) {
  if (!functions_named(f)) return names_unknown(f);
  std::vector<std::string> problems;
  auto expected = variant_functions(true);
  for (const auto& name : expected) {
    const Function* fn = find_function(f, name);
    if (fn == nullptr) {
      problems.push_back(name + " missing");
      continue;
    }
    if (fn->end <= fn->start) problems.push_back(name + " is empty");
    if (f.file.arch == Arch::x86_64 && (!fn->fde || fn->fde->start != fn->start || fn->fde->end != fn->end)) {
      problems.push_back(name + " has no call-frame entry of its own");
    }
  }
  if (f.functions.size() != expected.size()) {
    problems.push_back(std::to_string(f.functions.size()) + " functions, expected " + std::to_string(expected.size()));
  }
  for (size_t i = 0; i + 1 < f.functions.size(); ++i) {
    if (f.functions[i + 1].start < f.functions[i].end) {
      problems.push_back(f.functions[i].name + " and " + f.functions[i + 1].name + " share bytes");
    }
  }
  if (!f.number) {
    problems.push_back("no number");
  } else {
    for (const auto& fn : f.functions) {
      if (f.number->address < fn.end && fn.start < f.number->address + f.number->size) {
        problems.push_back("number shares bytes with " + fn.name);
      }
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(expected.size()) + " functions, each its own range" +
              (f.file.arch == Arch::x86_64 ? " and call-frame entry" : "") + ", and number apart from them");
}

}  // namespace groundtruth
