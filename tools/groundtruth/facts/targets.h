// The places where the program's code sends control to a byte of the
// program's own pieces (its functions, the fill between them, `number`) at
// which none of its instructions starts: a branch, jump or call into the
// middle of an instruction, into fill or data, and a jump table's entry
// likewise. Control that lands there runs other instructions than the ones
// decoded, so no block or edge of the model would be true of it. Outside
// the program, a direct call or jump must reach the start of code the file
// itself places (`code_starts`: its own symbols, PLT entries and call-frame
// entries; a name that only the program's own calls give says nothing of
// where the callee starts, and a twin's library symbols are held to
// nothing): the C library's code is not decoded, and a function's start is
// where one of its instructions starts.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "facts.h"

namespace groundtruth {

struct TargetsFound {
  std::size_t targets = 0;              // the targets judged
  std::vector<std::string> misplaced;   // each one that no instruction starts at, in address order
};

TargetsFound find_misplaced_targets(const std::vector<Function>& functions, const std::vector<JumpTable>& tables,
                                    const std::vector<Gap>& gaps, const std::optional<NumberTable>& number,
                                    const std::set<uint64_t>& code_starts);

}  // namespace groundtruth
