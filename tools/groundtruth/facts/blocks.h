// A function's basic blocks (see BasicBlock in facts.h), from its decoded
// code, its transfers (a call of exit ends a block) and the jump tables its
// indirect jumps dispatch through.
#pragma once

#include <vector>

#include "facts.h"

namespace groundtruth {

std::vector<BasicBlock> basic_blocks(const Function& fn, const std::vector<const JumpTable*>& tables);

}  // namespace groundtruth
