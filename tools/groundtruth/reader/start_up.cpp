#include "start_up.h"

#include <elf.h>

#include <map>
#include <set>

#include "elf_file.h"
#include "text.h"

namespace groundtruth {

namespace {

// No start-up array of a deliverable holds more than a few entries.
constexpr uint64_t kMaxArrayEntries = 4096;

class StartUpReader {
 public:
  StartUpReader(const LoadedImage& image, const std::vector<Relocation>& relocations,
                std::vector<StartUpEntry>& out)
      : image_(image), out_(out) {
    for (const auto& r : relocations) (r.size > kNarrowBytes ? wide_ : by_address_[r.at]).push_back(&r);
    for (const auto& e : out)
      if (e.slot) slots_.insert(*e.slot);
  }

  // `bytes` bytes of pointers at `address`, each entry named `name[i]`.
  void array(const std::string& name, uint64_t address, uint64_t bytes) {
    const unsigned ps = image_.pointer_size();
    if (bytes % ps != 0) {
      image_.fault(FaultPart::start_up, name + "'s " + std::to_string(bytes) + " bytes are no whole number of " +
                                            std::to_string(ps) + "-byte entries");
    }
    uint64_t count = bytes / ps;
    if (count > kMaxArrayEntries) {
      image_.fault(FaultPart::start_up, name + " has " + std::to_string(count) + " entries, more than the " +
                                            std::to_string(kMaxArrayEntries) + " this tool reads");
      count = kMaxArrayEntries;
    }
    for (uint64_t i = 0; i < count; ++i) {
      uint64_t slot = image_.wrap(address + i * ps);
      if (slots_.count(slot)) continue;  // read already, under another name
      std::string what = name + "[" + std::to_string(i) + "]";
      auto stored = image_.word(slot, ps, FaultPart::start_up, what);
      if (!stored) return;
      entry(what, slot, *stored);
    }
  }

  void add(const std::string& what, uint64_t target, std::optional<uint64_t> slot = std::nullopt) {
    out_.push_back({what, target, slot});
  }

 private:
  // The entry at `slot` as it stands after the relocations that write it: a
  // relative one adds the load base to its addend or to what is stored
  // (the addresses here are the file's own, base 0); any other makes it
  // what the loader resolves, which the file does not hold.
  void entry(const std::string& what, uint64_t slot, uint64_t stored) {
    slots_.insert(slot);
    const unsigned ps = image_.pointer_size();
    std::vector<const Relocation*> writes = writing(slot, ps);
    if (writes.empty()) {
      add(what, stored, slot);
      return;
    }
    const Relocation& r = *writes.front();
    if (writes.size() == 1 && r.at == slot && r.size == ps && is_relative_relocation(image_.x86_64(), r.type)) {
      add(what, r.addend ? image_.wrap(static_cast<uint64_t>(*r.addend)) : stored, slot);
      return;
    }
    for (const Relocation* w : writes) {
      image_.fault(FaultPart::start_up, what + " at " + hex(slot) + " is rewritten at load time by a " +
                                            relocation_type_name(image_.x86_64(), w->type) + " relocation" +
                                            (w->symbol.empty() ? "" : " for " + w->symbol));
      if (w->symbol_defined) add(what, w->symbol_value, slot);
    }
  }

  // The relocations that write any of the `size` bytes at `address`.
  std::vector<const Relocation*> writing(uint64_t address, uint64_t size) const {
    std::vector<const Relocation*> out;
    auto writes = [&](const Relocation* r) { return r->at < address + size && address < r->at + r->size; };
    for (auto it = by_address_.lower_bound(address < kNarrowBytes ? 0 : address - kNarrowBytes);
         it != by_address_.end() && it->first < address + size; ++it) {
      for (const Relocation* r : it->second)
        if (writes(r)) out.push_back(r);
    }
    for (const Relocation* r : wide_)
      if (writes(r)) out.push_back(r);
    return out;
  }

  // Most relocations write a word (a TLS descriptor two): those are found by
  // address, the rest (copies) tried one by one.
  static constexpr uint64_t kNarrowBytes = 16;

  const LoadedImage& image_;
  std::vector<StartUpEntry>& out_;
  std::map<uint64_t, std::vector<const Relocation*>> by_address_;
  std::vector<const Relocation*> wide_;
  std::set<uint64_t> slots_;
};

}  // namespace

std::vector<StartUpEntry> read_start_up(const LoadedImage& image, const DynamicTables& tables,
                                        const std::vector<Relocation>& relocations) {
  std::vector<StartUpEntry> out;
  StartUpReader reader(image, relocations, out);
  if (tables.present) {
    struct Array {
      const char* name;
      uint64_t address_tag;
      uint64_t size_tag;
    };
    for (const Array& a : {Array{"DT_PREINIT_ARRAY", DT_PREINIT_ARRAY, DT_PREINIT_ARRAYSZ},
                           Array{"DT_INIT_ARRAY", DT_INIT_ARRAY, DT_INIT_ARRAYSZ},
                           Array{"DT_FINI_ARRAY", DT_FINI_ARRAY, DT_FINI_ARRAYSZ}}) {
      auto address = tables.value(a.address_tag);
      if (!address) continue;
      auto size = tables.value(a.size_tag);
      if (!size) {
        image.fault(FaultPart::start_up, std::string(a.name) + " without its size");
        continue;
      }
      reader.array(a.name, *address, *size);
    }
    if (auto init = tables.value(DT_INIT)) reader.add("DT_INIT", *init);
    if (auto fini = tables.value(DT_FINI)) reader.add("DT_FINI", *fini);
  } else {
    // A static file's start-up code runs the arrays the link put together.
    for (const auto& s : image.file().sections()) {
      bool array_type = s.type == SHT_PREINIT_ARRAY || s.type == SHT_INIT_ARRAY || s.type == SHT_FINI_ARRAY;
      bool array_name = s.name == ".preinit_array" || s.name == ".init_array" || s.name == ".fini_array";
      if ((array_type || array_name) && (s.flags & SHF_ALLOC) && s.type != SHT_NOBITS)
        reader.array(s.name, s.address, s.size);
    }
  }
  for (const auto& r : relocations) {
    if (!is_irelative_relocation(image.x86_64(), r.type)) continue;
    std::string what = "the resolver of the IRELATIVE relocation at " + hex(r.at) + " (" + r.table + ")";
    if (r.addend) {
      reader.add(what, image.wrap(static_cast<uint64_t>(*r.addend)));
    } else if (auto stored = image.word(r.at, image.pointer_size(), FaultPart::start_up, what)) {
      reader.add(what, *stored);
    }
  }
  return out;
}

void read_start_up_ranges(const ElfFile& symbols, const LoadedImage& image, const std::vector<Relocation>& relocations,
                          std::vector<StartUpEntry>& entries) {
  std::map<std::string, uint64_t> bounds;
  for (const auto& s : symbols.symbols()) {
    if (s.name.starts_with("__") && (s.name.ends_with("_array_start") || s.name.ends_with("_array_end")))
      bounds.emplace(s.name, s.value);
  }
  // The slots already read (the sections of the same arrays) are not read again.
  StartUpReader reader(image, relocations, entries);
  for (const char* array : {"__preinit_array", "__init_array", "__fini_array"}) {
    auto start = bounds.find(std::string(array) + "_start");
    auto end = bounds.find(std::string(array) + "_end");
    if (start == bounds.end() || end == bounds.end()) continue;
    if (end->second < start->second) {
      image.fault(FaultPart::start_up, std::string(array) + "_end lies before " + array + "_start");
      continue;
    }
    reader.array(std::string(array) + "_start", start->second, end->second - start->second);
  }
}

}  // namespace groundtruth
