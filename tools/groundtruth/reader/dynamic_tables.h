// PT_DYNAMIC as the dynamic loader walks it: entry by entry from the
// address PT_DYNAMIC gives until DT_NULL, whatever the .dynamic section
// header's size says; then the tables its entries name, each read at that
// address: DT_NEEDED's names in DT_STRTAB, the relocations of DT_REL,
// DT_RELA and DT_JMPREL with their symbols in DT_SYMTAB, and the version
// needs of DT_VERNEED along their vn_next and vna_next chains (the loader
// follows the chains and reads neither vn_cnt nor DT_VERNEEDNUM).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loaded_image.h"
#include "relocation.h"
#include "toolchain.h"

namespace groundtruth {

struct DynamicEntry {
  uint64_t tag = 0;
  uint64_t value = 0;
};

struct DynamicTables {
  bool present = false;  // the file has PT_DYNAMIC
  uint64_t address = 0;  // PT_DYNAMIC's address, offset and file bytes
  uint64_t offset = 0;
  uint64_t size = 0;
  unsigned entry_size = 0;
  std::vector<DynamicEntry> entries;  // in order, up to DT_NULL and without it
  bool terminated = false;            // a DT_NULL ends them
  // The last entry of `tag`, which is the one the loader keeps.
  std::optional<uint64_t> value(uint64_t tag) const;

  std::vector<std::string> needed;
  std::vector<Relocation> relocations;
  std::vector<std::string> imports;       // undefined symbols the relocations name, sorted
  std::vector<std::string> weak_imports;  // the weak ones among them, sorted
  std::vector<NeededVersion> versions;
  size_t version_needs = 0;    // verneed entries along vn_next
  uint64_t symbols_named = 0;  // one past the highest symbol index a relocation names
  bool text_relocations = false;
};

DynamicTables read_dynamic_tables(const LoadedImage& image);

}  // namespace groundtruth
