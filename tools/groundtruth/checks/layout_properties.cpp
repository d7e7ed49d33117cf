// Placement of the program's pieces in the code section: the functions in
// link order with only fill between them, `number` after DataInText, and in
// the reduced variant every function a piece of its own.
#include <algorithm>

#include "code_queries.h"
#include "program.h"
#include "promises.h"
#include "properties.h"

namespace groundtruth {

namespace {

// Rounds up to a multiple of kPieceAlignment and leaves an address already on one unchanged. With
// an alignment of 16, 0x1009 becomes 0x1018 after the addition and 0x1010 after the mask, while
// 0x1010 stays. The mask works only for a power of two.
uint64_t aligned(uint64_t a) { return (a + kPieceAlignment - 1) & ~(kPieceAlignment - 1); }

// The index of f's source in program_sources(), used as a sort key. A source not in that list gets
// the list's size and so ranks after all the others.
size_t source_rank(SampleFunction f) {
  const auto& sources = program_sources();
  return std::find(sources.begin(), sources.end(), source_of(f)) - sources.begin();
}

std::vector<std::string> names(const std::vector<SampleFunction>& functions) {
  std::vector<std::string> out;
  for (SampleFunction f : functions) out.push_back(name_of(f));
  return out;
}

std::string values(const std::vector<int32_t>& v) {
  std::vector<std::string> s;
  for (int32_t x : v) s.push_back(std::to_string(x));
  return join(s, " ");
}

}  // namespace

CheckResult check_layout(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  // Named, every function is one of the sample's.
  std::vector<SampleFunction> order;
  for (const auto& fn : f.functions())
    if (fn.sample) order.push_back(*fn.sample);
  auto expected = variant_functions(f.reduced());
  std::vector<std::string> problems;

  if (f.reduced()) {
    // The reduced variant keeps the link order of the sources; the order of
    // the functions within one source is free.
    auto sorted = order;
    // Sorted copies are compared, so a missing, extra or repeated function shows up whatever its
    // position. `order` itself must stay unsorted for the link order test below.
    auto want = expected;
    std::sort(sorted.begin(), sorted.end());
    std::sort(want.begin(), want.end());
    // Equal ranks count as sorted, which leaves functions of one source free among themselves:
    // ranks 0 0 1 2 pass, 0 1 0 does not.
    bool by_source = std::is_sorted(order.begin(), order.end(), [](SampleFunction a, SampleFunction b) {
      return source_rank(a) < source_rank(b);
    });
    if (sorted != want || !by_source) problems.push_back("order " + join(names(order), " "));
  } else if (order != expected) {
    problems.push_back("order " + join(names(order), " "));
  }
  // Each function is compared with its successor in the list, so these tests depend on
  // f.functions() being in address order.
  for (size_t i = 0; i < f.functions().size(); ++i) {
    const Function& a = f.functions()[i];
    if (a.start % kPieceAlignment != 0) {
      problems.push_back(a.label() + " starts at " + hex(a.start) + ", not on " + std::to_string(kPieceAlignment) +
                         " bytes");
    }
    // A function ends at its last instruction: fill at its end belongs to
    // the gap after it (no-operation instructions inside it may be its own).
    size_t code_end = a.code.size();
    while (code_end > 0 && a.code[code_end - 1].is_fill) --code_end;
    // code_end is now the index of the first trailing fill instruction: five instructions of which
    // the last two are fill give 3. Without trailing fill, or without any instructions, it equals
    // the size and nothing is reported.
    if (code_end < a.code.size()) {
      uint64_t fill_start = a.code[code_end].address;
      problems.push_back(a.label() + " ends in " + std::to_string(a.end - fill_start) + " bytes of fill at " +
                         hex(fill_start) + "-" + hex(a.end));
    }
    // Leaving only here, not in the loop condition, gives the last function its alignment and fill
    // tests too.
    if (i + 1 == f.functions().size()) break;
    const Function& b = f.functions()[i + 1];
    if (b.start < a.end) {
      problems.push_back(a.label() + " and " + b.label() + " overlap");
      // Overlapping functions have no gap between them to look up.
      continue;
    }
    const Gap* g = f.gap_between(Piece{a.id}, Piece{b.id});
    if (g == nullptr) {
      problems.push_back("something lies between " + a.label() + " and " + b.label());
    } else if (g->fill_end != g->end) {
      problems.push_back("the gap after " + a.label() + " at " + hex(g->fill_end) + " is not no-operation fill");
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  // Reached only without problems. An empty function list leaves `order` empty and has already
  // failed against a non-empty expected list, so front() and back() have an element to return.
  return pass(std::to_string(order.size()) + " functions together in link order at " + hex(f.functions().front().start) +
              "-" + hex(f.functions().back().end) + ", each on " + std::to_string(kPieceAlignment) + " bytes and ending at its last instruction, gaps only " +
              "no-operation fill");
}

CheckResult check_number(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  if (!f.number()) return fail("no symbol number");
  const NumberTable& n = *f.number();
  const Function* data = f.function(SampleFunction::DataInText);
  if (data == nullptr) return fail("no DataInText");
  std::vector<std::string> problems;

  const ElfSection* section = nullptr;
  for (const auto& s : f.file().sections) {
    if (s.alloc && n.address >= s.address && n.address < s.address + s.size) section = &s;
  }
  std::string where = section == nullptr ? "no section" : section->name;
  if (section == nullptr || section != active_text(f) || section->write) {
    problems.push_back("number lies in " + where + ", not in the active code section " + kCodeSection);
  }
  if (n.size != kNumberSize) problems.push_back("number is " + std::to_string(n.size) + " bytes");
  if (n.values != kNumberValues) problems.push_back("values " + values(n.values));
  if (n.address % kPieceAlignment != 0) {
    problems.push_back("number at " + hex(n.address) + " is not on " + std::to_string(kPieceAlignment) + " bytes");
  }

  uint64_t boundary = aligned(data->end);
  const std::string first_boundary = "first " + std::to_string(kPieceAlignment) + "-byte boundary after DataInText";
  const Gap* g = f.gap_between(Piece{data->id}, Piece{});
  std::string placement;
  if (g == nullptr) {
    problems.push_back("number does not follow DataInText");
  } else if (!f.reduced()) {
    // Full variant: the first boundary after DataInText's code.
    if (n.address != boundary || g->fill_end != g->end) {
      problems.push_back("number at " + hex(n.address) + ", " + first_boundary + " is " +
                         hex(boundary) + ", fill up to " + hex(g->fill_end));
    }
    placement = "at the " + first_boundary;
  } else {
    // Reduced variant: fill to that boundary, then a run of zero bytes.
    const std::string zeros = std::to_string(kReducedZeroRun) + " zero bytes";
    if (g->fill_end != boundary || n.address != boundary + kReducedZeroRun || !g->rest_zero) {
      problems.push_back("number at " + hex(n.address) + ", expected " + zeros + " after " + hex(boundary) +
                         " (fill up to " + hex(g->fill_end) + (g->rest_zero ? ", zeros" : ", not all zero") + ")");
    }
    placement = zeros + " after the " + first_boundary;
  }

  // DataInText reads the table through its absolute address.
  const Instruction* reader = nullptr;
  for (const auto& in : data->code) {
    for (const auto& op : in.ops) {
      if (op.kind == Operand::Kind::mem && op.base == Reg::none && f.file().address(op.disp) == n.address) reader = &in;
    }
  }
  if (reader == nullptr) problems.push_back("DataInText does not read number through its absolute address");

  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(kNumberSize) + " bytes in " + kCodeSection + " at " + hex(n.address) + ", " + placement + ", values " + values(n.values) +
              ", read by DataInText at " + hex(reader->address) + " through its absolute address");
}

CheckResult check_separate_pieces(const Facts& f) {
  if (!f.named()) return names_unknown(f);
  std::vector<std::string> problems;
  // The reduced variant's list is used without consulting f.reduced().
  auto expected = variant_functions(true);
  for (SampleFunction name : expected) {
    const Function* fn = f.function(name);
    if (fn == nullptr) {
      problems.push_back(name_of(name) + " missing");
      continue;
    }
    if (fn->end <= fn->start) problems.push_back(name_of(name) + " is empty");
    // Both ends must match exactly, so one entry for 0x1000-0x1040 serves neither of two functions
    // at 0x1000-0x1020 and 0x1020-0x1040. Other architectures skip this test.
    if (f.file().arch == Arch::x86_64 && (!fn->fde || fn->fde->start != fn->start || fn->fde->end != fn->end)) {
      problems.push_back(name_of(name) + " has no call-frame entry of its own");
    }
  }
  // The loop above only looks up expected names; the count reveals functions beyond them.
  if (f.functions().size() != expected.size()) {
    problems.push_back(std::to_string(f.functions().size()) + " functions, expected " + std::to_string(expected.size()));
  }
  // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < f.functions().size(); ++i) {
    if (f.functions()[i + 1].start < f.functions()[i].end) {
      problems.push_back(f.functions()[i].label() + " and " + f.functions()[i + 1].label() + " share bytes");
    }
  }
  if (!f.number()) {
    problems.push_back("no number");
  } else {
    for (const auto& fn : f.functions()) {
      // Ranges are half-open: a function ending at 0x1040 shares nothing with `number` starting at
      // 0x1040.
      if (f.number()->address < fn.end && fn.start < f.number()->address + f.number()->size) {
        problems.push_back("number shares bytes with " + fn.label());
      }
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(expected.size()) + " functions, each its own range" +
              (f.file().arch == Arch::x86_64 ? " and call-frame entry" : "") + ", and number apart from them");
}

}  // namespace groundtruth
