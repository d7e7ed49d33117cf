// Which of the program's code runs only after a call that never returns, by
// two readings of it. A sound analysis of the code knows only the calls that
// can never come back: of exit, and of functions that have no path to a
// return at all (found as a fixpoint: a function without one makes its
// callers' paths end at their calls of it). The program's run-time truth
// also knows the functions that keep a return path the program's arguments
// never take (never_returns in program.h). Each block says where its code
// begins to lie only after such a call, and which reading says so.
#pragma once

#include <vector>

#include "facts.h"

namespace groundtruth {

// Sets each function's has_return_path and each block's
// only_after_noreturn_call; the functions' blocks and transfers are built.
void mark_reachability(std::vector<Function>& functions);

}  // namespace groundtruth
