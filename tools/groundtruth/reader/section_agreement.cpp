/*
 * Checks section headers against the tables located through program headers and dynamic entries,
 * appending a Fault for a disagreement and carrying on. hold_section_headers drives it: the
 * loader's view of a table becomes an Extent, Holder::hold compares that with the section of the
 * expected name, and the section it returns feeds the later checks of links, counts and contents.
 * A null section means there is nothing further to compare, and those checks skip it. Holder keeps
 * references to the file and the caller's fault list, so both must outlive it.
 */
#include "section_agreement.h"

#include <elf.h>

#include <algorithm>

#include "elf_file.h"
#include "text.h"

namespace groundtruth {

namespace {

// Where a table lies: its address, the file offset it is read from, its size.
struct Extent {
  uint64_t address = 0;
  // Empty when the address maps to no place in the file; hold then leaves the offset out of the
  // comparison.
  std::optional<uint64_t> offset;
  std::optional<uint64_t> size;
};

// Parts that are not known are left out: size 28, address 0x4002a8 and offset 0x2a8 give "28 bytes
// at 0x4002a8, file offset 0x2a8", and without size or offset only "at 0x4002a8" remains.
std::string describe(const Extent& e) {
  std::string out = e.size ? std::to_string(*e.size) + " bytes at " : "at ";
  out += hex(e.address);
  if (e.offset) out += ", file offset " + hex(*e.offset);
  return out;
}

class Holder {
 public:
  Holder(const ElfFile& file, std::vector<Fault>& faults) : file_(file), faults_(faults) {}

  void fault(FaultPart part, std::string text) { faults_.push_back({file_.path(), part, std::move(text)}); }

  // The section `name` against the table the loader reads as `what` at
  // `loader` (none: the loader reads no such table). The size is compared
  // only where the loader knows one.
  const ElfSection* hold(FaultPart part, const std::string& name, const std::string& what,
                         const std::optional<Extent>& loader) {
    const ElfSection* s = file_.section(name);
    // A table missing on both sides is agreement and passes silently. Null comes back either way,
    // so a non-null result tells the caller that `loader` had a value.
    if (!loader) {
      if (s != nullptr) fault(part, "a " + name + " section header, but no " + what + " for the loader");
      return nullptr;
    }
    if (s == nullptr) {
      fault(part, what + " (" + describe(*loader) + ") has no " + name + " section header");
      return nullptr;
    }
    Extent section{s->address, s->offset, s->size};
    // The address must match in every case, while an offset or size the loader side lacks cannot
    // cause a mismatch.
    bool same = s->address == loader->address && (!loader->offset || s->offset == *loader->offset) &&
                (!loader->size || s->size == *loader->size);
    if (!same) {
      // The size took no part in the comparison, so the message must not show one as if it had.
      if (!loader->size) section.size.reset();
      fault(part, "the " + name + " section header (" + describe(section) + ") is not what " + what +
                      " gives the loader (" + describe(*loader) + ")");
    }
    // A header that disagrees is still returned, so its link and counts are checked as well.
    return s;
  }

  // Where a table that dynamic entry `tag` places lies for the loader.
  std::optional<Extent> placed(const DynamicTables& t, uint64_t tag, std::optional<uint64_t> size_tag = std::nullopt) {
    auto address = t.value(tag);
    if (!address) return std::nullopt;
    Extent e{*address, std::nullopt, std::nullopt};
    // A dynamic entry gives only an address, so the file offset has to be found through the loaded
    // mapping.
    if (auto at = file_.loaded_at(*address)) e.offset = at->offset;
    if (size_tag) e.size = t.value(*size_tag);
    return e;
  }

  // A section header whose sh_link must be the string table `strings`.
  void hold_link(const ElfSection* s, const ElfSection* strings) {
    // sh_link is a section index, so it is compared with the index of the string table's header
    // and not with an address.
    if (s == nullptr || strings == nullptr || s->link == strings->index) return;
    const ElfSection* linked = nullptr;
    // This search only supplies a name for the message; a link to an index that no section has is
    // reported by its number alone.
    for (const auto& other : file_.sections())
      if (other.index == s->link) linked = &other;
    fault(FaultPart::imports, "the " + s->name + " section header takes its strings from section " +
                                  std::to_string(s->link) + (linked ? " (" + linked->name + ")" : "") +
                                  ", not from .dynstr, which DT_STRTAB gives the loader");
  }

 private:
  const ElfFile& file_;
  std::vector<Fault>& faults_;
};

void hold_interpreter(const ElfFile& file, Holder& h, const std::optional<InterpreterHeader>& interp) {
  std::optional<Extent> loader;
  if (interp) loader = Extent{interp->address, interp->offset, interp->size};
  const ElfSection* s = h.hold(FaultPart::linking, ".interp", "PT_INTERP", loader);
  // A SHT_NOBITS section has no bytes in the file to compare. Past this point `interp` has a
  // value, since hold returns null without one.
  if (s == nullptr || s->type == SHT_NOBITS) return;
  auto b = file.section_bytes(*s);
  std::string held(b.begin(), std::find(b.begin(), b.end(), uint8_t{0}));
  if (held != interp->path) {
    h.fault(FaultPart::linking, "the .interp section header holds " + held + " where PT_INTERP names " + interp->path);
  }
}

void hold_dynamic(Holder& h, const DynamicTables& t) {
  std::optional<Extent> loader;
  if (t.present) loader = Extent{t.address, t.offset, t.size};
  const ElfSection* s = h.hold(FaultPart::linking, ".dynamic", "PT_DYNAMIC", loader);
  // Without a terminator there is no entry count to hold the header to, and an entry size of zero
  // would divide by zero below.
  if (s == nullptr || !t.terminated || t.entry_size == 0) return;
  uint64_t read = t.entries.size() + 1;  // the loader reads up to DT_NULL and it
  // With 24 entries before DT_NULL, `read` is 25; a 384-byte section of 16-byte entries holds 24,
  // so the fault names entry 24, counted from zero.
  if (s->size / t.entry_size < read) {
    h.fault(FaultPart::linking, "the .dynamic section header ends after " + std::to_string(s->size / t.entry_size) +
                                    " entries, before the DT_NULL the loader reads up to (entry " +
                                    std::to_string(read - 1) + ")");
  }
}

// What the section headers' dynamic symbols import, against the undefined
// symbols the loader's relocations name.
void hold_imports(const ElfFile& file, Holder& h, const DynamicTables& t) {
  std::vector<std::string> listed;
  for (const auto& s : file.dynamic_symbols())
    if (!s.defined() && !s.name.empty()) listed.push_back(s.name);
  std::vector<std::string> named = t.imports;
  named.insert(named.end(), t.weak_imports.begin(), t.weak_imports.end());
  // Sorting and dropping duplicates leaves two sets of names, so order, repeats and the split
  // between strong and weak imports cannot cause a fault, while a name on one side alone does.
  for (auto* v : {&listed, &named}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  if (listed != named) {
    h.fault(FaultPart::imports, "the .dynsym section header's undefined symbols are " + join(listed) +
                                    ", the loader's relocations name " + join(named));
  }
}

}  // namespace

void hold_section_headers(const ElfFile& file, const std::optional<InterpreterHeader>& interpreter,
                          const DynamicTables& t, std::vector<Fault>& faults) {
  Holder h(file, faults);
  hold_interpreter(file, h, interpreter);
  hold_dynamic(h, t);
  // Everything below starts from dynamic entries. A stray .dynamic header has already been
  // reported by hold_dynamic.
  if (!t.present) return;
  const ElfSection* strings = h.hold(FaultPart::imports, ".dynstr", "DT_STRTAB", h.placed(t, DT_STRTAB, DT_STRSZ));
  // No size entry is passed for the symbol table, so hold compares its place only; the count is
  // checked further down against the symbols that relocations name.
  const ElfSection* symbols = h.hold(FaultPart::imports, ".dynsym", "DT_SYMTAB", h.placed(t, DT_SYMTAB));
  const ElfSection* needs = h.hold(FaultPart::imports, ".gnu.version_r", "DT_VERNEED", h.placed(t, DT_VERNEED));
  h.hold(FaultPart::imports, ".gnu.version", "DT_VERSYM", h.placed(t, DT_VERSYM));
  h.hold_link(symbols, strings);
  h.hold_link(needs, strings);
  h.hold_link(file.section(".dynamic"), strings);
  const uint64_t symbol_size = file.is_64() ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym);
  // An absent DT_SYMENT is passed over; only a value that differs from the ELF class's symbol size
  // is reported.
  if (auto entry = t.value(DT_SYMENT); entry && *entry != symbol_size) {
    h.fault(FaultPart::imports,
            "DT_SYMENT " + std::to_string(*entry) + ", not the " + std::to_string(symbol_size) + " bytes of a symbol");
  }
  // symbols_named is one more than the highest index named. A 240-byte section of 24-byte symbols
  // holds indexes 0 to 9, so a value of 11 is a fault that names symbol 10.
  if (symbols != nullptr && symbols->entry_size != 0 && symbols->size / symbols->entry_size < t.symbols_named) {
    h.fault(FaultPart::imports, "the .dynsym section header holds " +
                                    std::to_string(symbols->size / symbols->entry_size) +
                                    " symbols, but a relocation names symbol " + std::to_string(t.symbols_named - 1));
  }
  // For this section type sh_info holds the number of verneed entries, which must equal the number
  // found by following the chain.
  if (needs != nullptr && needs->info != t.version_needs) {
    h.fault(FaultPart::imports,
            "the .gnu.version_r section header counts verneed entries: " + std::to_string(needs->info) +
                ", the loader's vn_next chain holds " + std::to_string(t.version_needs));
  }
  hold_imports(file, h, t);
}

}  // namespace groundtruth
