#include "dynamic_tables.h"

#include <elf.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "elf_file.h"
#include "text.h"

namespace groundtruth {

namespace {

// Bounds on what is walked; a deliverable has 24 dynamic entries, under ten
// relocations and four version entries.
constexpr size_t kMaxDynamicEntries = 4096;
constexpr uint64_t kMaxRelocations = uint64_t{1} << 16;
// Counts verneed and vernaux entries together, since both loops share one counter.
constexpr size_t kMaxVersionEntries = 1024;

struct DynamicSymbol {
  std::string name;
  bool defined = false;
  bool weak = false;
  uint64_t value = 0;
  uint64_t size = 0;
};

class Reader {
 public:
  Reader(const LoadedImage& image, DynamicTables& out)
      : image_(image), out_(out), little_(image.file().header().e_ident[EI_DATA] == ELFDATA2LSB) {}

  void walk();
  void read_needed();
  void read_relocations();
  void read_versions();
  void name_unread_tags();

 private:
  uint64_t word(std::span<const uint8_t> b, uint64_t at, unsigned size) const {
    return word_in(b.subspan(at), size, little_);
  }
  std::optional<std::string> string(uint64_t offset, FaultPart part, const std::string& what) const;
  std::optional<DynamicSymbol> symbol(uint64_t index);
  void read_relocation_table(const std::string& table, uint64_t address_tag, uint64_t size_tag,
                             std::optional<uint64_t> entry_tag, bool rela);
  void read_relr();

  const LoadedImage& image_;
  DynamicTables& out_;
  bool little_;
  // Failed lookups are stored too, as nullopt, so a bad symbol named by many relocations is read
  // and reported once.
  std::map<uint64_t, std::optional<DynamicSymbol>> symbols_;
};

void Reader::walk() {
  const ElfFile& file = image_.file();
  const ElfSegment* dynamic = nullptr;
  size_t headers = 0;
  for (const auto& s : file.segments()) {
    if (s.type == PT_DYNAMIC) {
      dynamic = &s;  // the loader keeps the last
      ++headers;
    }
  }
  if (dynamic == nullptr) return;
  if (headers > 1) image_.fault(FaultPart::linking, std::to_string(headers) + " PT_DYNAMIC program headers");
  out_.present = true;
  out_.address = dynamic->vaddr;
  out_.offset = dynamic->offset;
  out_.size = dynamic->file_size;
  out_.entry_size = 2 * image_.pointer_size();
  auto at = file.loaded_at(dynamic->vaddr);
  if (!at) {
    image_.fault(FaultPart::linking,
                 "PT_DYNAMIC at " + hex(dynamic->vaddr) + " is not in the file bytes of a load segment");
    return;
  }
  if (at->offset != dynamic->offset) {
    image_.fault(FaultPart::linking, "PT_DYNAMIC states file offset " + hex(dynamic->offset) +
                                         ", but the load segments map its address " + hex(dynamic->vaddr) +
                                         " from file offset " + hex(at->offset));
  }
  const unsigned ps = image_.pointer_size();
  const uint64_t mapped = at->room / out_.entry_size;
  for (uint64_t i = 0;; ++i) {
    if (i == mapped || i == kMaxDynamicEntries) {
      image_.fault(FaultPart::linking, "PT_DYNAMIC at " + hex(dynamic->vaddr) + " holds no DT_NULL in the " +
                                           std::to_string(i) + " entries " +
                                           (i == mapped ? "its load segment maps" : "this tool reads") +
                                           ": the loader reads on past them");
      break;
    }
    auto b = file.bytes(at->offset + i * out_.entry_size, out_.entry_size, "dynamic entry");
    DynamicEntry e{word(b, 0, ps), word(b, ps, ps)};
    if (e.tag == DT_NULL) {
      out_.terminated = true;
      break;
    }
    out_.entries.push_back(e);
  }
  if (out_.terminated && (out_.entries.size() + 1) * out_.entry_size > dynamic->file_size) {
    image_.fault(FaultPart::linking, "PT_DYNAMIC's " + std::to_string(dynamic->file_size) +
                                         " bytes end before the DT_NULL the loader reads up to (entry " +
                                         std::to_string(out_.entries.size()) + ")");
  }
  for (const auto& e : out_.entries) {
    if (e.tag == DT_TEXTREL || (e.tag == DT_FLAGS && (e.value & DF_TEXTREL))) out_.text_relocations = true;
  }
}

std::optional<std::string> Reader::string(uint64_t offset, FaultPart part, const std::string& what) const {
  auto table = out_.value(DT_STRTAB);
  if (!table) {
    image_.fault(part, what + " without DT_STRTAB");
    return std::nullopt;
  }
  auto s = image_.string(image_.wrap(*table + offset), part, what);
  auto size = out_.value(DT_STRSZ);
  if (s && size && (offset >= *size || s->size() >= *size - offset)) {
    image_.fault(part, what + " (" + *s + ") at offset " + hex(offset) + " of DT_STRTAB lies past its DT_STRSZ of " +
                           std::to_string(*size) + " bytes");
  }
  return s;
}

void Reader::read_needed() {
  for (const auto& e : out_.entries) {
    if (e.tag != DT_NEEDED) continue;
    if (auto name = string(e.value, FaultPart::linking, "the name of a DT_NEEDED library"))
      out_.needed.push_back(*name);
  }
}

std::optional<DynamicSymbol> Reader::symbol(uint64_t index) {
  auto known = symbols_.find(index);
  if (known != symbols_.end()) return known->second;
  std::optional<DynamicSymbol> out;
  const bool is_64 = image_.is_64();
  const uint64_t entry = is_64 ? sizeof(Elf64_Sym) : sizeof(Elf32_Sym);
  auto table = out_.value(DT_SYMTAB);
  std::string what = "symbol " + std::to_string(index) + " of DT_SYMTAB";
  if (!table) {
    image_.fault(FaultPart::imports, "a relocation names " + what + ", but there is no DT_SYMTAB");
  } else if (auto b = image_.bytes(image_.wrap(*table + index * entry), entry, FaultPart::imports, what)) {
    uint64_t name = word(*b, 0, 4);
    unsigned info = (*b)[is_64 ? 4 : 12];
    uint64_t section = word(*b, is_64 ? 6 : 14, 2);
    DynamicSymbol s;
    s.value = word(*b, is_64 ? 8 : 4, is_64 ? 8 : 4);
    s.size = word(*b, is_64 ? 16 : 8, is_64 ? 8 : 4);
    s.defined = section != SHN_UNDEF;
    s.weak = (info >> 4) == STB_WEAK;
    if (auto n = string(name, FaultPart::imports, "the name of " + what)) {
      s.name = *n;
      out = s;
    }
  }
  symbols_[index] = out;
  return out;
}

void Reader::read_relocation_table(const std::string& table, uint64_t address_tag, uint64_t size_tag,
                                   std::optional<uint64_t> entry_tag, bool rela) {
  auto address = out_.value(address_tag);
  if (!address) return;
  const bool is_64 = image_.is_64();
  const unsigned ps = image_.pointer_size();
  const uint64_t entry = (rela ? 3 : 2) * uint64_t{ps};
  auto size = out_.value(size_tag);
  if (!size) {
    image_.fault(FaultPart::relocations, table + " without its size");
    return;
  }
  if (entry_tag && out_.value(*entry_tag) && *out_.value(*entry_tag) != entry) {
    image_.fault(FaultPart::relocations, table + " states entries of " + std::to_string(*out_.value(*entry_tag)) +
                                             " bytes, not the " + std::to_string(entry) + " the loader reads");
  }
  if (*size % entry != 0) {
    image_.fault(FaultPart::relocations, table + "'s size " + std::to_string(*size) + " is no whole number of " +
                                             std::to_string(entry) + "-byte entries");
  }
  uint64_t count = *size / entry;
  if (count > kMaxRelocations) {
    image_.file().fail(table + " has " + std::to_string(count) + " relocations, more than the " +
                       std::to_string(kMaxRelocations) + " this tool reads");
  }
  for (uint64_t i = 0; i < count; ++i) {
    auto b = image_.bytes(image_.wrap(*address + i * entry), entry, FaultPart::relocations,
                          "relocation " + std::to_string(i) + " of " + table);
    if (!b) return;
    uint64_t info = word(*b, ps, ps);
    Relocation r;
    r.table = table;
    r.at = word(*b, 0, ps);
    r.type = static_cast<unsigned>(is_64 ? info & 0xffffffffu : info & 0xffu);
    if (rela) r.addend = is_64 ? static_cast<int64_t>(word(*b, 2 * ps, ps))
                               : static_cast<int64_t>(static_cast<int32_t>(word(*b, 2 * ps, ps)));
    uint64_t index = is_64 ? info >> 32 : info >> 8;
    uint64_t symbol_size = 0;
    if (index != 0) {
      out_.symbols_named = std::max(out_.symbols_named, index + 1);
      if (auto s = symbol(index)) {
        r.symbol = s->name;
        r.symbol_defined = s->defined;
        r.symbol_value = s->value;
        symbol_size = s->size;
        if (!s->defined && !s->name.empty()) (s->weak ? out_.weak_imports : out_.imports).push_back(s->name);
      }
    }
    r.size = relocation_size(image_.x86_64(), r.type, ps, symbol_size);
    out_.relocations.push_back(r);
  }
}

// DT_RELR's relative relocations, packed: an even word is an address to
// relocate, and each odd word after it a bitmap of the words that follow
// (bit k: the k-th word past the last one placed).
void Reader::read_relr() {
  auto address = out_.value(DT_RELR);
  if (!address) return;
  const unsigned ps = image_.pointer_size();
  auto size = out_.value(DT_RELRSZ);
  if (!size) {
    image_.fault(FaultPart::relocations, "DT_RELR without its size");
    return;
  }
  auto entry = out_.value(DT_RELRENT);
  if (entry && *entry != ps) {
    image_.fault(FaultPart::relocations, "DT_RELR states entries of " + std::to_string(*entry) + " bytes, not the " +
                                             std::to_string(ps) + " the loader reads");
  }
  if (*size % ps != 0) {
    image_.fault(FaultPart::relocations, "DT_RELR's size " + std::to_string(*size) + " is no whole number of " +
                                             std::to_string(ps) + "-byte entries");
  }
  const uint64_t count = *size / ps;
  if (count > kMaxRelocations) {
    image_.file().fail("DT_RELR has " + std::to_string(count) + " entries, more than the " +
                       std::to_string(kMaxRelocations) + " this tool reads");
  }
  const unsigned relative = image_.x86_64() ? unsigned{R_X86_64_RELATIVE} : unsigned{R_386_RELATIVE};
  uint64_t added = 0;
  auto add = [&](uint64_t at) {
    // Each bitmap marks up to 63 words: the words, not the entries, are bounded.
    if (++added > kMaxRelocations) {
      image_.file().fail("DT_RELR relocates more than the " + std::to_string(kMaxRelocations) +
                         " words this tool reads");
    }
    out_.relocations.push_back({"DT_RELR", at, ps, relative, "", false, 0, std::nullopt});
  };
  std::optional<uint64_t> next;  // where the next bitmap's first bit lands
  for (uint64_t i = 0; i < count; ++i) {
    auto word = image_.word(image_.wrap(*address + i * ps), ps, FaultPart::relocations,
                            "entry " + std::to_string(i) + " of DT_RELR");
    if (!word) return;
    if ((*word & 1) == 0) {
      add(*word);
      next = image_.wrap(*word + ps);
      continue;
    }
    if (!next) {
      image_.fault(FaultPart::relocations,
                   "entry " + std::to_string(i) + " of DT_RELR is a bitmap with no address before it");
      return;
    }
    for (unsigned bit = 1; bit < 8 * ps; ++bit)
      if ((*word >> bit) & 1) add(image_.wrap(*next + (bit - 1) * uint64_t{ps}));
    next = image_.wrap(*next + (8 * ps - 1) * uint64_t{ps});
  }
}

void Reader::read_relocations() {
  read_relocation_table("DT_REL", DT_REL, DT_RELSZ, DT_RELENT, false);
  read_relocation_table("DT_RELA", DT_RELA, DT_RELASZ, DT_RELAENT, true);
  read_relr();
  if (out_.value(DT_JMPREL)) {
    auto kind = out_.value(DT_PLTREL);
    // Without DT_PLTREL, the kind the processor's ABI uses.
    bool rela = kind ? *kind == DT_RELA : image_.is_64();
    if (!kind) image_.fault(FaultPart::relocations, "DT_JMPREL without DT_PLTREL");
    else if (*kind != DT_REL && *kind != DT_RELA)
      image_.fault(FaultPart::relocations, "DT_PLTREL " + std::to_string(*kind) + " is neither DT_REL nor DT_RELA");
    read_relocation_table("DT_JMPREL", DT_JMPREL, DT_PLTRELSZ, std::nullopt, rela);
  }
  for (auto* names : {&out_.imports, &out_.weak_imports}) {
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
  }
}

// The version needs as the loader checks them: each verneed entry, and
// each of its vernaux entries, found by the offset the one before gives.
void Reader::read_versions() {
  auto start = out_.value(DT_VERNEED);
  if (!start) return;
  size_t walked = 0;
  auto too_long = [&] {
    if (++walked <= kMaxVersionEntries) return false;
    image_.fault(FaultPart::imports,
                 "the version needs of DT_VERNEED run on past " + std::to_string(kMaxVersionEntries) + " entries");
    return true;
  };
  uint64_t need = *start;
  while (!too_long()) {
    auto b = image_.bytes(need, 16, FaultPart::imports, "the verneed entry");
    if (!b) return;
    ++out_.version_needs;
    uint64_t version = word(*b, 0, 2);
    uint64_t count = word(*b, 2, 2);
    if (version != 1) {
      image_.fault(FaultPart::imports, "the verneed entry at " + hex(need) + " has version " + std::to_string(version) +
                                           ", which the loader refuses");
    }
    std::string library = string(word(*b, 4, 4), FaultPart::imports, "a verneed entry's file").value_or("?");
    uint64_t aux = image_.wrap(need + word(*b, 8, 4));
    std::vector<std::string> chained;
    while (!too_long()) {
      auto a = image_.bytes(aux, 16, FaultPart::imports, "a vernaux entry of " + library);
      if (!a) break;
      std::string name = string(word(*a, 8, 4), FaultPart::imports, "a version name of " + library).value_or("?");
      out_.versions.push_back({library, name});
      chained.push_back(name);
      uint64_t next = word(*a, 12, 4);
      if (next == 0) break;
      aux = image_.wrap(aux + next);
    }
    if (chained.size() != count) {
      image_.fault(FaultPart::imports, "the loader's vna_next chain of " + library + " holds " +
                                           std::to_string(chained.size()) + " versions (" + join(chained) +
                                           "), but its vn_cnt counts " + std::to_string(count));
    }
    uint64_t next = word(*b, 12, 4);
    if (next == 0) break;
    need = image_.wrap(need + next);
  }
  auto stated = out_.value(DT_VERNEEDNUM);
  if (stated && *stated != out_.version_needs) {
    image_.fault(FaultPart::imports,
                 "DT_VERNEEDNUM " + std::to_string(*stated) +
                     ", but the loader's vn_next chain holds verneed entries: " + std::to_string(out_.version_needs));
  }
}

// The entries this tool reads, and those it may hold to no account: hash
// tables, counts, and flags that change only when symbols bind. Any other
// has the loader load, write or run what no check judges: each is a fault.
constexpr uint64_t kReadTags[] = {
    DT_NEEDED,      DT_PLTRELSZ,     DT_PLTGOT,        DT_HASH,          DT_STRTAB,     DT_SYMTAB,
    DT_RELA,        DT_RELASZ,       DT_RELAENT,       DT_STRSZ,         DT_SYMENT,     DT_INIT,
    DT_FINI,        DT_REL,          DT_RELSZ,         DT_RELENT,        DT_PLTREL,     DT_DEBUG,
    DT_TEXTREL,     DT_JMPREL,       DT_BIND_NOW,      DT_INIT_ARRAY,    DT_FINI_ARRAY, DT_INIT_ARRAYSZ,
    DT_FINI_ARRAYSZ, DT_FLAGS,       DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ, DT_RELRSZ,   DT_RELR,
    DT_RELRENT,     DT_GNU_HASH,     DT_VERSYM,        DT_RELACOUNT,     DT_RELCOUNT,   DT_FLAGS_1,
    DT_VERNEED,     DT_VERNEEDNUM,
};

// Names for the tags a hostile file is likeliest to hold, for the fault.
struct TagName {
  uint64_t tag;
  const char* name;
};
constexpr TagName kUnreadTagNames[] = {
    {DT_SONAME, "DT_SONAME"},     {DT_RPATH, "DT_RPATH"},       {DT_SYMBOLIC, "DT_SYMBOLIC"},
    {DT_RUNPATH, "DT_RUNPATH"},   {DT_AUDIT, "DT_AUDIT"},       {DT_DEPAUDIT, "DT_DEPAUDIT"},
    {DT_FILTER, "DT_FILTER"},     {DT_AUXILIARY, "DT_AUXILIARY"}, {DT_MOVETAB, "DT_MOVETAB"},
    {DT_GNU_CONFLICT, "DT_GNU_CONFLICT"}, {DT_GNU_LIBLIST, "DT_GNU_LIBLIST"}, {DT_TLSDESC_PLT, "DT_TLSDESC_PLT"},
    {DT_TLSDESC_GOT, "DT_TLSDESC_GOT"}, {DT_VERDEF, "DT_VERDEF"}, {DT_VERDEFNUM, "DT_VERDEFNUM"},
};

void Reader::name_unread_tags() {
  for (const auto& e : out_.entries) {
    if (std::find(std::begin(kReadTags), std::end(kReadTags), e.tag) != std::end(kReadTags)) continue;
    auto named = std::find_if(std::begin(kUnreadTagNames), std::end(kUnreadTagNames),
                              [&](const TagName& n) { return n.tag == e.tag; });
    const std::string tag = named != std::end(kUnreadTagNames) ? std::string(named->name) : "tag " + hex(e.tag);
    image_.fault(FaultPart::linking, "PT_DYNAMIC holds an entry " + tag +
                                         ", which this tool does not read: what the loader does with it goes unjudged");
  }
}

}  // namespace

// When a tag occurs more than once the last entry wins. An absent tag gives nullopt, which is
// distinct from a stored value of 0.
std::optional<uint64_t> DynamicTables::value(uint64_t tag) const {
  std::optional<uint64_t> v;
  for (const auto& e : entries)
    if (e.tag == tag) v = e.value;
  return v;
}

DynamicTables read_dynamic_tables(const LoadedImage& image) {
  DynamicTables out;
  Reader reader(image, out);
  reader.walk();
  if (!out.present) return out;
  reader.read_needed();
  reader.read_relocations();
  reader.read_versions();
  reader.name_unread_tags();
  return out;
}

}  // namespace groundtruth
