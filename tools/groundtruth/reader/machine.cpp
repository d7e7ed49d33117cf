/*
 * Gives the printed name of each processor the reader decodes.
 */
#include "machine.h"

namespace groundtruth {

const char* to_string(Arch arch) { return arch == Arch::i386 ? "i386" : "x86-64"; }

}  // namespace groundtruth
