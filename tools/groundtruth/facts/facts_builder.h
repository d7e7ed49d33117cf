// The one builder of Facts: takes what the reading found of the program and
// derives everything else from it once, so that no derived fact can disagree
// with what it comes from: the functions' identities (their address order),
// their transfers and blocks, which pieces each gap lies between, the fill,
// the variant, the call-frame entries that touch the program's bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "facts.h"

namespace groundtruth {

// A function as found: which one it is, its range, entry and decoded code.
struct FoundFunction {
  std::optional<SampleFunction> sample;
  uint64_t start = 0;
  uint64_t end = 0;
  std::optional<AddressRange> fde;
  std::vector<Instruction> code;
};

// A function of the file's executable sections as its symbols or call-frame
// entry give it; which of the program's functions it is is left to the builder.
struct FoundFileFunction {
  uint64_t start = 0;
  uint64_t end = 0;
  std::vector<std::string> names;
};

// What the reading found, before anything is derived from it: what the
// model keeps as found, and the pieces the builder derives the rest from.
struct Found : KeptAsFound {
  std::vector<FoundFunction> functions;  // in any order
  // `function` is left to the builder: the function holding the dispatch.
  std::vector<JumpTable> jump_tables;
  // `after` and `before` are left to the builder: the pieces that end where
  // the gap starts and start where it ends.
  std::vector<Gap> gaps;
  std::map<uint64_t, std::string> library_functions;  // code address -> C library name
  // Where the file's own symbols or PLT entries, not the program's own
  // calls, say a C library function starts.
  std::set<uint64_t> library_entries;
  std::vector<AddressRange> frame_entries;            // every entry of the file
  std::vector<FoundFileFunction> file_functions;  // in any order, one per start
  FileFunctionsFrom file_functions_from = FileFunctionsFrom::symbol_table;
};

Facts build_facts(Found found);

}  // namespace groundtruth
