/*
 * Gives each enumeration value a fixed name, returned as a string literal that the caller does not
 * own.
 */
#include "facts.h"

namespace groundtruth {

const char* to_string(Arch arch) { return arch == Arch::i386 ? "i386" : "x86-64"; }

const char* to_string(Linking linking) {
  return linking == Linking::static_linked ? "static" : "dynamic";
}

const char* to_string(TransferKind kind) {
  switch (kind) {
    case TransferKind::call: return "call";
    case TransferKind::tail_jump: return "tail-jump";
    case TransferKind::exit_call: return "exit-call";
    case TransferKind::noreturn_call: return "noreturn-call";
  }
  // Reached only by a value that matches no enumerator.
  return "?";
}

}  // namespace groundtruth
