// Reads what an ELF file records about the tools that produced it: the
// compilers' .comment strings, a linker's version where the linker leaves
// one, and the C library's version string (static) or the symbol versions the
// file needs from it (dynamic). Nothing is assumed where the file is silent.
#pragma once

#include <optional>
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

enum class CompilerFamily { gcc, clang };
std::string to_string(CompilerFamily family);

// The compiler of a program's own code, as the compilers' .comment strings
// name it: clang when a clang identification is there (a file that clang
// compiled also holds GCC's, from the start-up objects and a static C
// library), GCC when only GCC's are. The versions are the distinct ones its
// strings give, in the file's order.
struct CompilerIdentity {
  CompilerFamily family;
  std::vector<std::string> versions;
};
// nullopt when the strings name neither compiler.
std::optional<CompilerIdentity> program_compiler(const ToolEvidence& compiler);

// A symbol version the file needs from a shared object (its verneed entries).
struct NeededVersion {
  std::string library;  // "libc.so.6"
  std::string version;  // "GLIBC_2.34"
};

}  // namespace groundtruth
