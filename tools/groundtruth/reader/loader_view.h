// What the kernel and the dynamic loader read of an executable, read their
// way rather than through the section headers: PT_INTERP as a NUL-terminated
// path, PT_DYNAMIC up to its DT_NULL, the string, symbol, version and
// relocation tables its entries name (the version chains along vn_next and
// vna_next), what runs before main and after it, and the entry code's call
// that hands main over. The section headers that describe the same tables
// are held against them: each disagreement is a fault naming both, as is
// anything the loader would refuse or read past. Faults (of the parts
// linking, imports, relocations and start-up) are recorded, never thrown:
// such a file can be read, and is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fault.h"
#include "machine.h"
#include "relocation.h"
#include "toolchain.h"

namespace groundtruth {

class Decoder;
class ElfFile;

// Code that runs before main or after it: a start-up or exit entry, or the
// resolver an IRELATIVE relocation calls at load time.
struct StartUpEntry {
  std::string what;     // "DT_INIT", "DT_INIT_ARRAY[0]", ".init_array[1]", ...
  uint64_t target = 0;  // the address it runs
  std::optional<uint64_t> slot;  // where an array entry is read from
};

// The entry code's call that never returns, which hands main to the C library.
struct EntryCall {
  uint64_t at = 0;
  std::optional<uint64_t> target;  // a direct call's target
  std::optional<uint64_t> slot;    // the GOT slot it goes through: its own operand, or its PLT entry's jump
  std::vector<std::string> names;  // the names the file gives what it reaches
  std::string named_by;            // where those names come from; "" when nothing names it
};

struct FileStructure;

// Puts into `f` what the kernel and the loader read: its interpreter, needed
// libraries and versions, relocations, start-up entries, entry call, the
// faults found on the way, and for a dynamic file its imports (a static
// file keeps those its dynamic symbol table lists, which no loader resolves).
void read_loader_view(const ElfFile& file, const Decoder& decoder, Arch arch, FileStructure& f);

// The names the symbol table of `symbols` gives the code at `address`.
std::vector<std::string> function_names_at(const ElfFile& symbols, uint64_t address);

}  // namespace groundtruth
