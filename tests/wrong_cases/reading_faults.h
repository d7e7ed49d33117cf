// The pieces that the reading faults of the wrong cases (ReadingFault rows,
// wrong_case.h) are made of: what the reader found in a deliverable, the
// function or instruction a fault changes, and the changes that more than
// one property's table, or another test, puts in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "deliverables.h"
#include "facts_builder.h"

namespace sample_test {

// What the reader found in `d`, read once for every test of the program.
const groundtruth::Found& found_in(const Deliverable& d);

// The function of that name among those found; throws when there is none.
groundtruth::FoundFunction& function(groundtruth::Found& f, groundtruth::SampleFunction name);
std::string label(const groundtruth::FoundFunction& fn);
// The function as the model builds it from what was found.
groundtruth::Function built(const groundtruth::Found& f, const groundtruth::FoundFunction& fn);

// An injector that changed nothing would let the check pass for the wrong
// reason: throws std::invalid_argument naming `what` unless `changed`.
void require(bool changed, const std::string& what);
bool is_register(const groundtruth::Operand& op, groundtruth::Reg reg);
// An instruction of the same address and size in place of `at`, with
// nothing else known of it.
groundtruth::Instruction replacement(const groundtruth::Instruction& at, groundtruth::Opcode op,
                                     const std::string& mnemonic);

// The instruction of `fn` whose direct call or jump reaches `target`.
groundtruth::Instruction& transfer_to(groundtruth::FoundFunction& fn, uint64_t target);
// The index of the function's call of `target`; the `nth` one (0 the first).
size_t call_of(const groundtruth::FoundFunction& fn, uint64_t target, size_t nth = 0);

// The index of the last frame release before the function's first tail
// jump (its unconditional direct jump out of the function), if any.
std::optional<size_t> last_release_before_tail_jump(const groundtruth::FoundFunction& fn);
// Turns that release into a nop, so that the jump leaves the function's
// stack space behind.
void drop_last_release_before_tail_jump(groundtruth::FoundFunction& fn);

// Makes every read of the function's first stack argument (i386) a read of
// the second, however the slot is addressed: from the stack pointer or from
// a frame pointer set up in the function.
void read_second_stack_argument(groundtruth::Found& f, groundtruth::FoundFunction& fn);

}  // namespace sample_test
