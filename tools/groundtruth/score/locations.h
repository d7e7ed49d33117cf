// The words for what lies at an address a list or the truth names, and
// whether that address runs only after a call that never returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "category.h"
#include "facts.h"

namespace groundtruth {

// What lies at `address`: "inside F +0x12", "in number +0x4", "in the fill
// after F", "between functions"; in the file scope the file's functions.
std::string describe_location(const Facts& facts, uint64_t address, ScoreScope scope = ScoreScope::program);
// A function's label for a function start, else describe_location.
std::string function_label(const Facts& facts, uint64_t address);
// "main +0xcb": a block or instruction by its function and offset.
std::string code_label(const Facts& facts, uint64_t address);
std::string offset_in(const Function& f, uint64_t address);

// Whether `address` lies in code that runs only after a call that never returns.
NoReturnClass after_noreturn_at(const Facts& facts, uint64_t address);
NoReturnClass class_of(const std::optional<AfterNoReturn>& after);

// The program's code: first function start to the end of number (or of the
// last function when there is no number); empty, so that nothing is scored,
// when the facts hold no function. The score verb refuses such a file first.
AddressRange scored_range(const Facts& facts);
// Whether `section` is one of the file's executable sections with contents:
// what the file scope scores over.
inline bool scored_in_file_scope(const ElfSection& section) { return section.is_progbits_code(); }

}  // namespace groundtruth
