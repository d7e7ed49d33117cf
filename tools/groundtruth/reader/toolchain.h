// Reads what an ELF file records about the tools that produced it: the
// compilers' .comment strings, a linker's version where the linker leaves
// one, and the C library's version string (static) or the symbol versions the
// file needs from it (dynamic). Nothing is assumed where the file is silent.
#pragma once

#include <string>
#include <vector>


namespace groundtruth {

class ElfFile;

// What the file itself records about one tool that produced it.
struct ToolEvidence {
  std::vector<std::string> recorded;  // the strings as recorded; empty when the file has none
  std::string read_from;              // where they were read, or that the file holds none
};

struct Toolchain {
  ToolEvidence compiler;   // the compilers' identification strings
  ToolEvidence linker;     // the assembler's or linker's, when it leaves one
  ToolEvidence c_library;  // a version string, or the symbol versions the file needs
};

Toolchain read_toolchain(const ElfFile& file);

// A symbol version the file needs from a shared object (its verneed entries).
struct NeededVersion {
  std::string library;  // "libc.so.6"
  std::string version;  // "GLIBC_2.34"
};

}  // namespace groundtruth
