#include "diagnoses.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <type_traits>

#include "category_traits.h"
#include "locations.h"
#include "text.h"

namespace groundtruth {

namespace {

// F1 as the reports print it.
std::string f1_text(double f1) {
  char out[16];
  std::snprintf(out, sizeof out, "%.4f", f1);
  return out;
}

std::string signed_hex(uint64_t d) {
  auto v = static_cast<int64_t>(d);
  return v < 0 ? "-" + hex(static_cast<uint64_t>(-v)) : "+" + hex(d);
}

// The load bases a loader picks for a position-independent file: where
// Linux puts the first segment of a PIE run under a debugger (no address
// randomisation), 64-bit and 32-bit.
constexpr uint64_t kPieBase64 = 0x555555554000;
constexpr uint64_t kPieBase32 = 0x56555000;

struct Cause {
  uint64_t offset;
  std::string why;
};

// The offsets whose cause can be named, for this file.
std::vector<Cause> known_causes(const Facts& facts) {
  std::vector<Cause> out;
  const FileStructure& file = facts.file();
  // The section of the program's code names the cause first; others that
  // share its offset come after it.
  std::vector<const std::decay_t<decltype(file.sections.front())>*> code;
  for (const auto& s : file.sections)
    if (scored_in_file_scope(s)) code.push_back(&s);
  uint64_t program = scored_range(facts).start;
  std::stable_partition(code.begin(), code.end(),
                        [&](const auto* s) { return program >= s->address && program < s->address + s->size; });
  for (const auto* s : code) {
    out.push_back({s->offset - s->address, "the list holds file offsets, not addresses (" + s->name + " is at address " +
                                               hex(s->address) + ", file offset " + hex(s->offset) + ")"});
  }
  uint64_t base = 0;
  bool have_base = false;
  for (const auto& seg : file.segments) {
    if (seg.type != SegmentType::load) continue;
    if (!have_base || seg.vaddr < base) base = seg.vaddr;
    have_base = true;
  }
  uint64_t pie = file.elf_class == 64 ? kPieBase64 : kPieBase32;
  if (have_base)
    out.push_back({pie - base, "the list's addresses are at a position-independent load base " + hex(pie) +
                                   ", but the file loads at its fixed base " + hex(base)});
  out.push_back({pie, "a position-independent load base " + hex(pie) + " was added to the file's addresses"});
  for (const auto* s : code) {
    out.push_back({pie + s->offset - s->address,
                   "the list holds file offsets at a load base " + hex(pie) + ", not the file's addresses"});
  }
  return out;
}

std::vector<uint64_t> first_fields(const ParsedList& list) {
  std::vector<uint64_t> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(list.fields(i)[0]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<uint64_t> truth_firsts(const CategoryTruth& truth) {
  std::vector<uint64_t> out;
  for (const auto& t : truth.items) out.push_back(t.first);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::size_t matches_at(const std::vector<uint64_t>& truth, const std::vector<uint64_t>& listed, uint64_t offset) {
  std::size_t n = 0;
  for (uint64_t t : truth) n += std::binary_search(listed.begin(), listed.end(), t + offset);
  return n;
}

// The listed addresses that fall in `range` once shifted back by `offset`.
std::size_t listed_inside(const std::vector<uint64_t>& listed, AddressRange range, uint64_t offset) {
  std::size_t inside = 0;
  for (uint64_t a : listed) inside += a - offset >= range.start && a - offset < range.end;
  return inside;
}

// What a shift with no known cause is called.
constexpr const char* kUnexplainedShift = "a constant shift";

// The least number of items that pair at one offset for a shift to be named:
// fewer pair by coincidence too often (two functions of one size, listed from
// another build, pair at the distance between the builds).
constexpr std::size_t kShiftPairsAtLeast = 3;

// The other categories a list's text can be read as, each scored as such.
struct OtherReading {
  ScoreCategory category;
  double f1;
};

}  // namespace

bool fits_poorly(const CategoryScore& s) { return s.false_negatives > 0 && s.recall.value_or(0) < 0.5; }

void diagnose_offset(const Facts& facts, const CategoryTruth& truth_items, const ParsedList& list, CategoryScore& s) {
  if (!fits_poorly(s) || list.empty()) return;
  const std::vector<uint64_t> truth = truth_firsts(truth_items);
  const std::vector<uint64_t> listed = first_fields(list);
  if (truth.size() < 2) return;
  std::vector<Cause> causes = known_causes(facts);
  // Offsets no cause explains, from the listed items nearest to a few of the truth's.
  std::map<uint64_t, std::size_t> tried;
  for (const auto& c : causes) tried[c.offset] = 0;
  constexpr std::size_t kProbes = 16;
  for (std::size_t i = 0; i < truth.size() && i < kProbes; ++i) {
    auto it = std::lower_bound(listed.begin(), listed.end(), truth[i]);
    if (it != listed.end()) tried.emplace(*it - truth[i], 0);
    if (it != listed.begin()) tried.emplace(*std::prev(it) - truth[i], 0);
  }
  uint64_t best = 0;
  std::size_t best_count = 0;
  for (auto& [offset, count] : tried) {
    if (offset == 0) continue;
    count = matches_at(truth, listed, offset);
    if (count > best_count) best = offset, best_count = count;
  }
  // A shift is named only when more items pair at it than chance explains:
  // at least kShiftPairsAtLeast, more than the list has right as it stands,
  // at least half of the truth's items, and at least half of the listed
  // items that the shift brings into the scored range. By chance a share of
  // those pair that is the truth's density there, a third at most (the
  // instructions, a few bytes each); a list shifted whole pairs nearly all.
  if (best_count < kShiftPairsAtLeast || best_count <= s.true_positives || 2 * best_count < truth.size()) return;
  if (2 * best_count < listed_inside(listed, scored_range(facts), best)) return;
  std::string why = kUnexplainedShift;
  for (const auto& c : causes)
    if (c.offset == best) {
      why = c.why;
      break;
    }
  s.diagnoses.push_back(std::to_string(best_count) + " of the " + std::to_string(truth.size()) +
                        " items are listed shifted by " + signed_hex(best) + ": " + why);
}

void diagnose_other_category(const Facts& facts, std::string_view text, bool hex, CategoryScore& s) {
  const double own = s.f1.value_or(0);
  if (own >= kFarBetter.below) return;
  std::optional<OtherReading> best;
  for (ScoreCategory c : kScoreCategories) {
    if (c == s.category) continue;
    auto read = read_list_lines(text, list_shape(c), hex);
    const ParsedList* list = std::get_if<ParsedList>(&read);
    if (list == nullptr || list->empty()) continue;
    CategoryScore as = score_list(facts, c, *list, s.scope, s.reading);
    const double f1 = as.f1.value_or(0);
    if (f1 >= kFarBetter.at_least && f1 >= kFarBetter.times * own && (!best || f1 > best->f1)) best = OtherReading{c, f1};
  }
  if (!best) return;
  const std::string name = to_string(best->category);
  s.diagnoses.push_back("the list scores F1 " + f1_text(best->f1) + " read as --" + name + ", " + f1_text(own) +
                        " as --" + to_string(s.category) + ": it may be a list for --" + name);
}

void diagnose_other_file(const ParsedList& list, const std::vector<OtherFile>& others, CategoryScore& s) {
  if (!fits_poorly(s) || list.empty()) return;
  const OtherFile* best = nullptr;
  std::size_t best_tp = 0, best_truth = 0;
  for (const auto& o : others) {
    if (o.facts == nullptr || o.facts->functions().empty()) continue;
    CategoryScore there = score_list(*o.facts, s.category, list, s.scope, s.reading);
    if (there.true_positives > best_tp) {
      best = &o;
      best_tp = there.true_positives;
      best_truth = there.true_positives + there.false_negatives;
    }
  }
  if (best == nullptr || best_tp <= 2 * s.true_positives || 2 * best_tp < best_truth) return;
  // A shift no cause explained is the other file's layout.
  std::erase_if(s.diagnoses, [](const std::string& d) { return d.ends_with(std::string(": ") + kUnexplainedShift); });
  s.diagnoses.push_back("the list fits " + best->name + " better: " + std::to_string(best_tp) + " of its " +
                        std::to_string(best_truth) + " found there, " + std::to_string(s.true_positives) + " here");
}

std::optional<std::size_t> more_true_positives_read_otherwise(const Facts& facts, const CategoryTruth& truth,
                                                              const CategoryScore& as_read, const ParsedList& parsed,
                                                              std::string_view text, bool hex) {
  if (parsed.bare_numbers() == 0) return std::nullopt;
  if (hex && !parsed.bare_numbers_all_decimal_digits()) return std::nullopt;
  // A text that is no list when read the other way is what it was read as.
  auto other = read_list_lines(text, list_shape(as_read.category), !hex);
  const ParsedList* list = std::get_if<ParsedList>(&other);
  if (list == nullptr) return std::nullopt;
  CategoryScore otherwise = score_list(facts, as_read.category, truth, *list, as_read.scope, as_read.reading);
  if (otherwise.true_positives > as_read.true_positives) return otherwise.true_positives;
  return std::nullopt;
}

}  // namespace groundtruth
