// A symbol as the file lists it, in the reader's own terms (no libelf type),
// so that the layers above can hold symbols without libelf's headers.
#pragma once

#include <cstdint>
#include <string>

namespace groundtruth {

enum class SymbolType : uint8_t { none, object, function, section, file, common, tls, indirect_function, other };
enum class SymbolBinding : uint8_t { local, global, weak, unique, other };
// As readelf spells them: "FUNC", "GLOBAL".
const char* to_string(SymbolType type);
const char* to_string(SymbolBinding binding);

struct ElfSymbol {
  std::string name;
  uint64_t value = 0;
  uint64_t size = 0;
  SymbolType type = SymbolType::none;
  SymbolBinding binding = SymbolBinding::local;
  uint16_t section = 0;  // section index, or SHN_UNDEF (0) / SHN_ABS
  bool dynamic = false;  // from .dynsym rather than .symtab
  bool defined() const { return section != 0; }  // SHN_UNDEF
};

}  // namespace groundtruth
