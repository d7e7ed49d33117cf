// A property's verdict, and the helpers the predicates share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "facts.h"
#include "text.h"

namespace groundtruth {

struct CheckResult {
  bool ok = false;
  std::string found;  // what the file shows, in a few words
};

inline CheckResult pass(std::string found) { return {true, std::move(found)}; }
inline CheckResult fail(std::string found) { return {false, std::move(found)}; }

// The verdict of a property that needs the program's functions named, on a
// file whose functions are not (a stripped file whose structure does not
// lead to the sample): what was found, and what the structure lacked.
CheckResult names_unknown(const Facts& f);
// The file's .text when it is the active code section: SHT_PROGBITS,
// allocated and executable. Null otherwise, so that "in .text" never
// holds for a section header that only carries the name.
const ElfSection* active_text(const Facts& f);
// The faults of the loader's view (FileStructure::loader_faults) that bear
// on one part, as text.
std::vector<std::string> loader_faults(const Facts& f, FaultPart part);
// What of the bytes the checks judge, the program's functions, `number` and
// the jump tables of its functions, the bytes [address, address + size)
// touch: "main", "number", "the switch's table", "main and
// SwitchStatement"; "" for nothing.
std::string judged_bytes_touched(const Facts& f, uint64_t address, uint64_t size);

}  // namespace groundtruth
