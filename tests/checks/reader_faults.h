// Faults put into what the reader found in a deliverable that passes every
// check, for faults that no build setting of the sample produces: the model
// built from the faulty reading must then fail the row's property with the
// row's line. One
// table, grouped by property in the check table's order, and the pieces its
// faults are made of that other tests put in too.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "deliverables.h"
#include "facts_builder.h"
#include "wrong_case.h"

namespace sample_test {

struct Fault {
  const char* name;
  Pick deliverable;      // the first deliverable of this shape
  const char* property;  // must then fail
  std::function<void(groundtruth::Found&)> put_in;  // throws when it finds nothing to change
  std::string fails_with;  // the property's whole line

  WrongCase wrong_case() const { return {name, property, Made::by_reading_fault, fails_with}; }
};

inline void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

const std::vector<Fault>& reader_faults();

// What the reader found in `d`, read once for every test of the program.
const groundtruth::Found& found_in(const Deliverable& d);

// The function of that name among those found; throws when there is none.
groundtruth::FoundFunction& function(groundtruth::Found& f, groundtruth::SampleFunction name);
std::string label(const groundtruth::FoundFunction& fn);
// An injector that changed nothing would let the check pass for the wrong
// reason: throws std::invalid_argument naming `what` unless `changed`.
void require(bool changed, const std::string& what);
bool is_register(const groundtruth::Operand& op, groundtruth::Reg reg);
// An instruction of the same address and size in place of `at`, with
// nothing else known of it.
groundtruth::Instruction replacement(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                     const std::string& mnemonic);
// The index of the last frame release before the function's first tail
// jump (its unconditional direct jump out of the function), if any.
std::optional<size_t> last_release_before_tail_jump(const groundtruth::FoundFunction& fn);
// Turns that release into a nop, so that the jump leaves the function's
// stack space behind.
void drop_last_release_before_tail_jump(groundtruth::FoundFunction& fn);

}  // namespace sample_test
