// What every deliverable promises beyond the program's functions and calls,
// each stated once: how it loads, what it imports, the switch's table, where
// `number` lies. Where a file bears no deliverable's name, what its processor
// and variant imply is derived from the deliverables table, not restated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "deliverable_identities.h"
#include "file_structure.h"
#include "machine.h"

namespace groundtruth {

// Position-dependent executables at the platform's conventional base.
uint64_t conventional_base(Arch arch);
// The dynamic loader a dynamically linked deliverable names.
const std::string& platform_interpreter(Arch arch);
// The one shared object a dynamic deliverable needs.
const std::vector<std::string>& needed_libraries();
// Exactly these undefined dynamic symbols, sorted.
const std::vector<std::string>& dynamic_imports();
// The start-up code's weak reference, which the C library does not define:
// no import.
const std::string& allowed_weak_import();
// The C library's start routine, which the entry code hands main to.
const std::string& c_library_start_routine();
// The oldest C library the dynamic deliverables load on (the one that brought
// __isoc99_scanf); no symbol version they need may be later.
const std::string& oldest_c_library_version();
// "GLIBC_2.34" as {2, 34}; none for a version that is no release number
// (GLIBC_PRIVATE), which no release of the library promises.
std::optional<std::vector<unsigned>> glibc_release(const std::string& version);

// The switch: one unsigned comparison of its first argument with the last
// case, then a jump through a table of one code address per case.
inline constexpr int64_t kSwitchLastCase = 19;
inline constexpr uint64_t kSwitchCases = kSwitchLastCase + 1;
inline constexpr const char* kSwitchTableSection = ".rodata";

// Each function, and `number`, starts on this boundary.
inline constexpr uint64_t kPieceAlignment = 16;
// In the reduced variant these zero bytes lie between DataInText's fill and
// `number`, which nothing refers to.
inline constexpr uint64_t kReducedZeroRun = 48;
// The code section every piece of the program lies in.
inline constexpr const char* kCodeSection = ".text";
// The one symbol table of a deliverable that keeps its symbols.
inline constexpr const char* kSymbolTableSection = ".symtab";

// main calls NonReturnCallTestHard for a first sum above this.
inline constexpr int64_t kHardTestBound = 100;

// What a file's processor and variant imply, from the deliverables of that
// processor and variant (none: no deliverable is such a file).
struct ImpliedIdentity {
  std::vector<Linking> linkings;  // the linkings such deliverables have
  bool stripped = false;          // every such deliverable is stripped
  bool any = false;               // some deliverable is such a file
};
ImpliedIdentity implied_by(Arch arch, bool reduced);

}  // namespace groundtruth
