// An independent reading of a deliverable, made without the groundtruth
// reader: symbols, section bytes and imports through libelf (an ElfView);
// with them the hash from sha256sum and call-frame entries, .comment and
// needed versions from readelf (a FileView); instructions from objdump.
// Tests compare manifests against it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace sample_test {

// "0x401150", as the tool and the README write addresses.
inline std::string hex(uint64_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

struct SymbolEntry {
  uint64_t value = 0;
  uint64_t size = 0;
  unsigned type = 0;  // STT_*
  unsigned bind = 0;  // STB_*
};

struct Section {
  std::string name;
  uint64_t address = 0;
  std::string bytes;  // empty for sections without file contents
};

struct PcRange {
  uint64_t start = 0;
  uint64_t end = 0;
  friend bool operator==(const PcRange&, const PcRange&) = default;
};

// One instruction as objdump prints it.
struct Instruction {
  uint64_t at = 0;
  std::string mnemonic;  // prefixes such as "bnd" or "notrack" dropped
  std::string operands;
  std::optional<uint64_t> target;  // a direct branch's target
  std::string target_label;        // objdump's <label> for it, e.g. "exit@plt", "main+0x12"
};

// What libelf reads of a file, and of the file its symbols come from: all
// that symbols, bytes and disassembly need, without running a tool.
struct ElfView {
  std::string path;
  std::string symbol_path;  // the file the symbols come from: itself, or its twin
  unsigned elf_class = 0;   // ELFCLASS32 / ELFCLASS64
  unsigned machine = 0;     // EM_386 / EM_X86_64
  bool has_interpreter = false;
  bool has_symbol_table = false;  // of the file itself
  std::map<std::string, SymbolEntry> symbols;  // global and local symbols of symbol_path, by name
  std::vector<Section> sections;              // allocated sections of the file itself
  std::vector<std::string> undefined_dynamic;  // undefined dynamic symbols that are not weak
  // objdump's decode of each range `disassemble` was asked for, by symbol
  // file and range: checks that run many times over one reading run objdump
  // once per range.
  mutable std::map<std::tuple<std::string, uint64_t, uint64_t>, std::vector<Instruction>> decoded;
};

// The libelf reading and what readelf and sha256sum print of the file.
struct FileView : ElfView {
  std::string sha256;                          // from sha256sum
  std::vector<PcRange> fdes;                   // call-frame entries' pc ranges
  std::vector<std::string> comment;            // .comment strings
  std::vector<std::string> needed_versions;    // "libc.so.6 GLIBC_2.7"
  std::string raw;                             // the whole file
};

// Both throw std::runtime_error when a file cannot be read or a tool fails.
ElfView read_elf_view(const std::string& path, const std::optional<std::string>& twin);
FileView read_file_view(const std::string& path, const std::optional<std::string>& twin);

// `size` bytes of the file's allocated contents at `address`, with the
// section's name; nullopt when they are not all in one section.
std::optional<std::string> bytes_at(const ElfView& view, uint64_t address, uint64_t size,
                                    std::string* section = nullptr);

// The instructions objdump decodes in [start, end) of the symbol file; a
// range decoded before is taken from `view.decoded`.
std::vector<Instruction> disassemble(const ElfView& view, uint64_t start, uint64_t end);

}  // namespace sample_test
