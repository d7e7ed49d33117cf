/*
 * Scans the last function's operands in code order and returns the first absolute address where
 * the whole table fits, or nothing.
 */
#include "number_from_code.h"

#include "program.h"

namespace groundtruth {

std::optional<NumberTable> number_from_code(const ElfFile& file, const std::vector<Function>& functions) {
  if (functions.empty()) return std::nullopt;
  // Relies on `functions` being in address order.
  const Function& last = functions.back();
  const ElfSection* code = file.section_at(last.start);
  if (code == nullptr) return std::nullopt;
  for (const auto& in : last.code) {
    for (const auto& op : in.ops) {
      // An absolute operand: no base register, rip-relative excluded.
      if (op.kind != Operand::Kind::mem || op.base != Reg::none || op.disp <= 0) continue;
      auto address = static_cast<uint64_t>(op.disp);
      // With last.end at 0x1200, address 0x1200 is accepted and 0x11ff skipped.
      if (address < last.end || file.section_at(address) != code) continue;
      if (address + kNumberBytes > code->address + code->size) continue;
      return NumberTable{address, kNumberBytes, {}};
    }
  }
  return std::nullopt;
}

}  // namespace groundtruth
