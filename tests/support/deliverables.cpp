/*
 * Turns the rows of deliverables.inc into one static table and answers queries on it. The words of
 * a row become enum values and flags, and a Pick then selects records by a linear scan. The
 * functions at the end derive command arguments and expected property names from a deliverable's
 * shape.
 */
#include "deliverables.h"

#include <stdexcept>
#include <string_view>

namespace sample_test {
namespace {

// A word that is neither of the two throws, so a misspelt cell stops the building of the table
// instead of passing as a default.
template <typename T>
T field(std::string_view value, std::string_view first, std::string_view second, T if_first, T if_second) {
  if (value == first) return if_first;
  if (value == second) return if_second;
  throw std::invalid_argument("deliverables.inc: unknown value " + std::string(value));
}

Deliverable row(const char* name, const char* processor, const char* linking, const char* symbols,
                const char* variant) {
  Deliverable d;
  d.name = name;
  d.processor = field(processor, "i386", "x86_64", Processor::i386, Processor::x86_64);
  d.linking = field(linking, "static", "dynamic", Linking::statically, Linking::dynamically);
  d.stripped = field(symbols, "kept", "stripped", false, true);
  d.reduced = field(variant, "full", "reduced", false, true);
  d.path = std::string(SAMPLE_DELIVERABLE_DIR) + "/" + d.name;
  if (d.stripped) d.twin = d.path + ".unstripped";
  return d;
}

// An unset field accepts any value, so an empty Pick matches every row; a field set to false still
// filters, since the test is on presence.
bool matches(const Deliverable& d, const Pick& p) {
  return (!p.processor || d.processor == *p.processor) && (!p.linking || d.linking == *p.linking) &&
         (!p.stripped || d.stripped == *p.stripped) && (!p.reduced || d.reduced == *p.reduced);
}

}  // namespace

const std::vector<Deliverable>& deliverables() {
  // Built on the first call and kept until exit, so references that deliverable() hands out stay
  // valid.
  static const std::vector<Deliverable> all = {
#define DELIVERABLE(name, processor, linking, symbols, variant) row(name, processor, linking, symbols, variant),
#include "deliverables.inc"
#undef DELIVERABLE
  };
  return all;
}

std::vector<Deliverable> deliverables(const Pick& pick) {
  std::vector<Deliverable> out;
  for (const Deliverable& d : deliverables()) {
    if (matches(d, pick)) out.push_back(d);
  }
  return out;
}

const Deliverable& deliverable(const Pick& pick) {
  for (const Deliverable& d : deliverables()) {
    if (matches(d, pick)) return d;
  }
  throw std::invalid_argument("no deliverable of the shape a test asks for");
}

std::vector<std::string> file_arguments(const Deliverable& d) {
  std::vector<std::string> args = {d.path};
  if (d.twin) args.insert(args.end(), {"--symbols", *d.twin});
  return args;
}

// For example, a full dynamic i386 file gives 5 + 1 + 10 + 1 + 1 + 1 = 19 names, a reduced static
// x86_64 one 5 + 10 + 1 + 1 = 17.
std::vector<std::string> check_properties(Processor processor, Linking linking, bool reduced) {
  std::vector<std::string> names = {"processor", "compiler", "fixed-base", "loadable", "linking"};
  if (linking == Linking::dynamically) names.push_back("imports");
  names.insert(names.end(), {"symbols", "no-debug", "call-frames", "layout", "number", "switch", "targets", "tail-calls",
                             "nonret-calls", "exit-calls"});
  // The reduced variant's driver passes one argument.
  if (!reduced) names.push_back("switch-arguments");
  names.push_back("no-copied-bodies");
  if (processor == Processor::i386) names.push_back("cmov");
  if (reduced) names.push_back("separate-pieces");
  return names;
}

}  // namespace sample_test
