// Names a stripped file's functions from its code's structure alone: `main`
// is what the entry code hands to the C library, main's calls in the order
// its paths make them are the functions the sample's main calls, and each
// named function's calls and jumps name the functions it reaches. `number`
// is the absolute address DataInText reads; a C library function is the one
// outside address a function calls that the sample's calls one of.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "code_cache.h"
#include "elf_file.h"
#include "facts_builder.h"

namespace groundtruth {

// Names `functions` (found from the call frames that follow `main`) in
// place, sets `number`'s address and size, and adds to `library` the C
// library functions the named ones call. Returns what the structure lacked
// to lead to the sample; empty when every function is named and `number` is
// found.
std::vector<std::string> name_from_structure(const ElfFile& file, CodeCache& code, uint64_t main,
                                             std::vector<FoundFunction>& functions, std::optional<NumberTable>& number,
                                             std::map<uint64_t, std::string>& library);

}  // namespace groundtruth
