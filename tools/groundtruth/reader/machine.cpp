#include "machine.h"

#include <elf.h>

namespace groundtruth {

const char* to_string(Arch arch) { return arch == Arch::i386 ? "i386" : "x86-64"; }

unsigned elf_machine_number(Arch arch) { return arch == Arch::i386 ? EM_386 : EM_X86_64; }

}  // namespace groundtruth
