#include "facts.h"

namespace groundtruth {

const char* to_string(TransferKind kind) {
  switch (kind) {
    case TransferKind::call: return "call";
    case TransferKind::tail_jump: return "tail-jump";
    case TransferKind::exit_call: return "exit-call";
    case TransferKind::noreturn_call: return "noreturn-call";
  }
  return "?";
}

const char* to_string(EdgeKind kind) {
  switch (kind) {
    case EdgeKind::branch_taken: return "branch-taken";
    case EdgeKind::branch_not_taken: return "branch-not-taken";
    case EdgeKind::jump: return "jump";
    case EdgeKind::switch_case: return "switch-case";
    case EdgeKind::tail_jump: return "tail-jump";
    case EdgeKind::return_: return "return";
    case EdgeKind::fall_through: return "fall-through";
  }
  return "?";
}

}  // namespace groundtruth
