// The deliverables, from the table CMake generates (deliverables.inc): who
// they are, where they are built, and the twin of each stripped one. Tests
// pick them by identity ("the reduced one", "every stripped one"), so that
// the table alone names them.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sample_test {

enum class Processor { i386, x86_64 };
enum class Linking { statically, dynamically };

struct Deliverable {
  std::string name;
  Processor processor = Processor::i386;
  Linking linking = Linking::statically;
  bool stripped = false;
  bool reduced = false;              // the reduced variant, else the full one
  std::string path;                  // the built file
  std::optional<std::string> twin;   // its unstripped twin, when it is stripped
};

inline void PrintTo(const Deliverable& d, std::ostream* os) { *os << d.name; }

// Which deliverables a test wants: every field that is set must match.
struct Pick {
  std::optional<Processor> processor = std::nullopt;
  std::optional<Linking> linking = std::nullopt;
  std::optional<bool> stripped = std::nullopt;
  std::optional<bool> reduced = std::nullopt;
};

// The picks the tests use most, one deliverable each.
inline const Pick kI386Static{.processor = Processor::i386, .linking = Linking::statically};
inline const Pick kI386Dynamic{.processor = Processor::i386, .linking = Linking::dynamically};
inline const Pick kX86_64Dynamic{.processor = Processor::x86_64, .linking = Linking::dynamically};
inline const Pick kReduced{.reduced = true};

// Every deliverable, in the table's order.
const std::vector<Deliverable>& deliverables();
// Those that match, in the table's order (possibly none).
std::vector<Deliverable> deliverables(const Pick& pick);
// The first that matches; throws std::invalid_argument when none does.
const Deliverable& deliverable(const Pick& pick);

// The file as groundtruth's verbs take it: the path, then "--symbols TWIN"
// for a stripped one.
std::vector<std::string> file_arguments(const Deliverable& d);

// The properties `groundtruth check` reports on a file of this shape, in the
// order it prints them.
std::vector<std::string> check_properties(Processor processor, Linking linking, bool reduced);
inline std::vector<std::string> check_properties(const Deliverable& d) {
  return check_properties(d.processor, d.linking, d.reduced);
}

}  // namespace sample_test
