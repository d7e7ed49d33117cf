#include "loader_view.h"

#include "file_structure.h"

#include <elf.h>

#include <algorithm>

#include "decoder.h"
#include "dynamic_tables.h"
#include "elf_file.h"
#include "entry_code.h"
#include "loaded_image.h"
#include "plt.h"
#include "section_agreement.h"
#include "start_up.h"
#include "text.h"

namespace groundtruth {

namespace {

// PT_INTERP as the kernel takes it: the first one, of 2 to PATH_MAX bytes
// that end in NUL; the path it opens runs to the first NUL.
std::optional<InterpreterHeader> read_interpreter(const ElfFile& file, std::vector<Fault>& faults) {
  constexpr uint64_t kMinBytes = 2;
  constexpr uint64_t kMaxBytes = 4096;
  std::optional<InterpreterHeader> first;
  size_t headers = 0;
  for (const auto& seg : file.segments()) {
    if (seg.type != PT_INTERP || headers++ > 0) continue;
    first = InterpreterHeader{seg.vaddr, seg.offset, seg.file_size, ""};
    auto b = file.bytes(seg.offset, std::min(seg.file_size, kMaxBytes), "interpreter path");
    first->path.assign(b.begin(), std::find(b.begin(), b.end(), uint8_t{0}));
    std::string size = "PT_INTERP's " + std::to_string(seg.file_size) + " bytes";
    if (seg.file_size < kMinBytes || seg.file_size > kMaxBytes) {
      faults.push_back(
          {file.path(), FaultPart::linking, size + " are not 2 to 4096: the kernel refuses to run the file"});
    } else if (b.back() != 0) {
      faults.push_back(
          {file.path(), FaultPart::linking, size + " do not end in a NUL byte: the kernel refuses to run the file"});
    }
  }
  if (headers > 1) {
    faults.push_back({file.path(), FaultPart::linking,
                      std::to_string(headers) + " PT_INTERP program headers; the kernel reads the first"});
  }
  return first;
}

// A static file's relocations: its allocated relocation sections, which
// its start-up code applies.
std::vector<Relocation> section_relocations(const ElfFile& file) {
  std::vector<Relocation> out;
  for (const auto& s : file.sections()) {
    // Sections without SHF_ALLOC are not part of the loaded image, so start-up code could not
    // reach them.
    if ((s.type != SHT_REL && s.type != SHT_RELA) || !(s.flags & SHF_ALLOC)) continue;
    for (const auto& r : file.relocations(s.name)) {
      out.push_back({s.name, r.offset,
                     relocation_size(file.header().e_machine == EM_X86_64, r.type, file.is_64() ? 8 : 4, r.symbol_size),
                     r.type, r.symbol, r.symbol_defined, r.symbol_value, r.addend});
    }
  }
  return out;
}

// The relocations a static file's start-up code applies as it finds them:
// the table from __rela_iplt_start (or __rel_iplt_start) to its _end, which
// the link fixes in the code, read from the image where the symbol table
// gives those bounds; each not already read from a section.
void add_start_up_relocations(const ElfFile& file, const LoadedImage& image, std::vector<Relocation>& out) {
  constexpr uint64_t kMaxEntries = uint64_t{1} << 16;
  const unsigned ps = image.pointer_size();
  for (bool rela : {true, false}) {
    const std::string base = rela ? "__rela_iplt" : "__rel_iplt";
    std::optional<uint64_t> start, end;
    for (const auto& s : file.symbols()) {
      if (s.name == base + "_start") start = s.value;
      if (s.name == base + "_end") end = s.value;
    }
    if (!start || !end) continue;
    const uint64_t entry = (rela ? 3 : 2) * uint64_t{ps};
    if (*end < *start || (*end - *start) % entry != 0 || (*end - *start) / entry > kMaxEntries) {
      image.fault(FaultPart::relocations, base + "_start to " + base + "_end (" + hex(*start) + " to " + hex(*end) +
                                              ") is no table of up to " + std::to_string(kMaxEntries) + " " +
                                              std::to_string(entry) + "-byte relocations");
      continue;
    }
    for (uint64_t at = *start; at < *end; at += entry) {
      const std::string what = "the start-up relocation at " + hex(at);
      auto offset = image.word(at, ps, FaultPart::relocations, what);
      auto info = image.word(at + ps, ps, FaultPart::relocations, what);
      auto addend = rela ? image.word(at + 2 * ps, ps, FaultPart::relocations, what) : std::optional<uint64_t>(0);
      if (!offset || !info || !addend) break;
      const auto type = static_cast<unsigned>(image.is_64() ? *info & 0xffffffffu : *info & 0xffu);
      bool known = std::any_of(out.begin(), out.end(), [&](const Relocation& r) { return r.at == *offset && r.type == type; });
      if (known) continue;
      Relocation r{base + "_start", *offset, relocation_size(image.x86_64(), type, ps, 0), type, "", false, 0, std::nullopt};
      if (rela) r.addend = image.is_64() ? static_cast<int64_t>(*addend) : static_cast<int64_t>(static_cast<int32_t>(*addend));
      out.push_back(r);
    }
  }
}

// The slot a PLT entry at `address` jumps through: `jmp *slot`, or on i386
// position-independent code `jmp *disp(%ebx)` off the GOT (DT_PLTGOT).
std::optional<uint64_t> plt_slot(const LoadedImage& image, const Decoder& decoder, uint64_t address,
                                 const DynamicTables& tables) {
  constexpr uint64_t kPltEntryBytes = 16;
  auto at = image.file().loaded_at(address);
  if (!at) return std::nullopt;
  auto b = image.file().bytes(at->offset, std::min(at->room, kPltEntryBytes), "PLT entry");
  for (const auto& in : decoder.decode(b, address)) {
    if (in.mnemonic.starts_with("endbr")) continue;
    return plt_jump_slot(in, tables.value(DT_PLTGOT), image.is_64());
  }
  return std::nullopt;
}

// The entry code's hand-over call, named by the relocation of the slot it
// goes through, else by the file's own symbols at its target.
std::optional<EntryCall> read_entry_call(const LoadedImage& image, const Decoder& decoder, Arch arch,
                                         const DynamicTables& tables, const std::vector<Relocation>& relocations) {
  EntryHandOver h = read_entry_hand_over(image.file(), decoder, arch);
  if (!h.call_at) return std::nullopt;
  EntryCall c;
  c.at = *h.call_at;
  c.target = h.call_target;
  c.slot = h.call_slot;
  bool through_plt = false;
  // A slot in the call's own operand wins. Only a direct call in a file with a dynamic table is
  // followed into a possible PLT entry; a direct call to ordinary code leaves the slot empty.
  if (!c.slot && c.target && tables.present) {
    c.slot = plt_slot(image, decoder, *c.target, tables);
    through_plt = c.slot.has_value();
  }
  if (c.slot) {
    for (const auto& r : relocations) {
      // Relocations without a symbol name nothing and are passed over, which leaves the symbol
      // table lookup below to try the target.
      if (r.at != *c.slot || r.symbol.empty()) continue;
      c.names.push_back(r.symbol);
      c.named_by = "the " + r.table + " relocation of " + (through_plt ? "its PLT entry's slot " : "its GOT slot ") +
                   hex(*c.slot);
    }
  }
  if (c.names.empty() && c.target) {
    c.names = function_names_at(image.file(), *c.target);
    if (!c.names.empty()) c.named_by = "the symbol table";
  }
  return c;
}

}  // namespace

// Only a symbol whose value is exactly `address` counts, not one whose range covers it. Aliases at
// one address are all returned, in symbol table order.
std::vector<std::string> function_names_at(const ElfFile& symbols, uint64_t address) {
  std::vector<std::string> names;
  for (const auto& s : symbols.symbols()) {
    bool code = s.type == SymbolType::function || s.type == SymbolType::indirect_function;
    if (code && s.defined() && s.value == address && !s.name.empty()) names.push_back(s.name);
  }
  return names;
}

void read_loader_view(const ElfFile& file, const Decoder& decoder, Arch arch, FileStructure& f) {
  LoadedImage image(file, f.loader_faults);
  auto interpreter = read_interpreter(file, f.loader_faults);
  if (interpreter) f.interpreter = interpreter->path;
  DynamicTables tables = read_dynamic_tables(image);
  hold_section_headers(file, interpreter, tables, f.loader_faults);
  f.needed = std::move(tables.needed);
  // A dynamic file imports what its relocations name; the .dynsym section
  // header's list was held against that.
  if (tables.present) {
    f.imports = std::move(tables.imports);
    f.weak_imports = std::move(tables.weak_imports);
  }
  f.needed_versions = std::move(tables.versions);
  f.text_relocations = tables.text_relocations;
  f.relocations = tables.present ? std::move(tables.relocations) : section_relocations(file);
  if (!tables.present) add_start_up_relocations(file, image, f.relocations);
  f.start_up = read_start_up(image, tables, f.relocations);
  if (!tables.present) read_start_up_ranges(file, image, f.relocations, f.start_up);
  f.entry_call = read_entry_call(image, decoder, arch, tables, f.relocations);
}

}  // namespace groundtruth
