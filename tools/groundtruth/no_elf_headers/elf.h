// Seen instead of the system's <elf.h> by every layer above the reader: the ELF
// structures stay in the reader, spelled out by its own types.
#error "an ELF header included above the reader: ask the reader's types instead"
