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

}  // namespace groundtruth
