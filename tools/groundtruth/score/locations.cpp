/*
 * Turns addresses into the text and no-return classes that reports show, trying the most exact
 * place first and falling back to vaguer ones. The search for the function before an address, and
 * the scored range, both rely on the functions being in address order. Ranges are half-open: an
 * end address is already outside.
 */
#include "locations.h"

#include <algorithm>

#include "text.h"

namespace groundtruth {

// With a start of 0x401150, address 0x40115a gives an offset of 0xa. The subtraction is unsigned,
// so the address must not lie below the start.
std::string offset_in(const Function& f, uint64_t address) { return f.label() + " +" + hex(address - f.start); }

NoReturnClass class_of(const std::optional<AfterNoReturn>& after) {
  if (!after) return NoReturnClass::none;
  return after->sound ? NoReturnClass::sound : NoReturnClass::run_time;
}

NoReturnClass after_noreturn_at(const Facts& facts, uint64_t address) {
  const BasicBlock* b = facts.block_containing(address);
  // Only the part of the block from `from` onwards counts: if that is 0x401160, then 0x40115f
  // gives none and 0x401160 gives the class.
  if (b == nullptr || !b->only_after_noreturn_call || address < b->only_after_noreturn_call->from)
    return NoReturnClass::none;
  return class_of(b->only_after_noreturn_call);
}

std::string describe_location(const Facts& facts, uint64_t address, ScoreScope scope) {
  if (scope == ScoreScope::file) {
    if (const FileFunction* f = facts.file_function_containing(address)) return "inside " + f->label + " +" + hex(address - f->start);
    // An address in a program function but in no file function falls through to the search below.
    if (!facts.function_containing(address)) {
      for (const auto& s : facts.file().sections)
        if (s.exec && address >= s.address && address < s.address + s.size) return "in " + s.name + ", in no function";
      return "outside the executable sections";
    }
  }
  const Function* before = nullptr;
  for (const auto& f : facts.functions()) {
    if (f.contains(address)) return "inside " + offset_in(f, address);
    // Each function that ends at or before the address replaces the last, leaving the nearest one
    // before it.
    if (f.end <= address) before = &f;
  }
  // Tested before the fill, because an address in here may also have a function before it.
  if (facts.number() && address >= facts.number()->address && address < facts.number()->end())
    return "in number +" + hex(address - facts.number()->address);
  if (before) return "in the fill after " + before->label();
  return "between functions";
}

std::string function_label(const Facts& facts, uint64_t address) {
  const Function* f = facts.function_starting_at(address);
  return f ? f->label() : describe_location(facts, address);
}

std::string code_label(const Facts& facts, uint64_t address) {
  const Function* f = facts.function_containing(address);
  return f ? offset_in(*f, address) : describe_location(facts, address);
}

AddressRange scored_range(const Facts& facts) {
  // An empty range contains no address, and front() and back() need at least one function.
  if (facts.functions().empty()) return {0, 0};
  uint64_t end = facts.functions().back().end;
  if (facts.number()) end = std::max(end, facts.number()->end());
  return {facts.functions().front().start, end};
}

}  // namespace groundtruth
