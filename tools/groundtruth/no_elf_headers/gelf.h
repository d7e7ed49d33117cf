// Seen instead of the system's <gelf.h> by every layer above the reader and the
// reading: the ELF structures stay below, spelled out by the reader's types.
#error "an ELF header included above the reader: ask the reader's types instead"
