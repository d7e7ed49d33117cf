// Must not build: a layer above the reader that includes an ELF header
// meets the stand-in that stops it (the CTest test below builds this).
#include <elf.h>
