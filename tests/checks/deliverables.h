// The four deliverables as the checks' tests see them: the file, its twin
// when it is stripped, and which properties apply to it.
#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace sample_test {

// Describes the deliverables in one constant table, built on first use and shared by all the
// sources that include this header. Tests walk it through deliverables() or pick an entry with
// deliverable(); an entry's paths are not stored but derived from its name on request.
struct Deliverable {
  std::string name;
  bool stripped;
  std::vector<std::string> properties;  // in the order the check prints them

  std::string path() const { return std::string(SAMPLE_DELIVERABLE_DIR) + "/" + name; }
  // Only a stripped file has a twin, beside it under the same name plus ".unstripped". The
  // explicit optional type is needed because a string and nullopt have no common type for the
  // conditional.
  std::optional<std::string> twin() const {
    return stripped ? std::optional<std::string>(path() + ".unstripped") : std::nullopt;
  }
};

inline void PrintTo(const Deliverable& d, std::ostream* os) { *os << d.name; }

inline const std::vector<Deliverable>& deliverables() {
  // Here "imports" belongs to the dynamic files and "cmov" to the i386 ones; the reduced file has
  // "separate-pieces" but neither "switch-arguments" nor "no-copied-bodies".
  static const std::vector<Deliverable> all = {
      {"sample-i386-static", false,
       {"processor", "fixed-base", "loadable", "linking", "symbols", "no-debug", "call-frames", "layout", "number",
        "switch", "tail-calls", "nonret-calls", "exit-calls", "switch-arguments", "no-copied-bodies", "cmov"}},
      {"sample-i386-dynamic", false,
       {"processor", "fixed-base", "loadable", "linking", "imports", "symbols", "no-debug", "call-frames", "layout",
        "number", "switch", "tail-calls", "nonret-calls", "exit-calls", "switch-arguments", "no-copied-bodies",
        "cmov"}},
      {"sample-x86_64-dynamic", true,
       {"processor", "fixed-base", "loadable", "linking", "imports", "symbols", "no-debug", "call-frames", "layout",
        "number", "switch", "tail-calls", "nonret-calls", "exit-calls", "switch-arguments", "no-copied-bodies"}},
      {"sample-x86_64-reduced-static", true,
       {"processor", "fixed-base", "loadable", "linking", "symbols", "no-debug", "call-frames", "layout", "number",
        "switch", "tail-calls", "nonret-calls", "exit-calls", "separate-pieces"}},
  };
  return all;
}

// The name must match exactly; an unknown one throws. The reference points into the static table,
// so callers may keep it.
inline const Deliverable& deliverable(const std::string& name) {
  for (const auto& d : deliverables()) {
    if (d.name == name) return d;
  }
  throw std::invalid_argument("no deliverable " + name);
}

}  // namespace sample_test
