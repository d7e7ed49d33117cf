#include "locate.h"

#include <algorithm>
#include <set>

#include "entry_code.h"
#include "plt.h"
#include "program.h"

namespace groundtruth {

namespace {

// The C library functions the program calls; among aliases at one address
// (printf and _IO_printf), these names win.
const std::set<std::string>& known_library_names() {
  static const std::set<std::string> names = {"printf", "exit", "__isoc99_scanf", "scanf", "puts",
                                              "putchar", "abort", "_exit", "__stack_chk_fail"};
  return names;
}

bool has_program_symbols(const ElfFile& f) {
  return std::any_of(f.symbols().begin(), f.symbols().end(), [](const ElfSymbol& s) {
    return s.type == SymbolType::function && is_program_function(s.name);
  });
}

// A stripped file and its twin are one link: the code must be the same.
void check_twin(const ElfFile& file, const ElfFile& twin) {
  if (twin.header().e_machine != file.header().e_machine || twin.is_64() != file.is_64()) {
    twin.fail("is not the twin of " + file.path() + ": another processor or class");
  }
  const ElfSection* a = file.section(".text");
  const ElfSection* b = twin.section(".text");
  if (a == nullptr) file.fail("has no .text to compare with its twin " + twin.path());
  if (b == nullptr) twin.fail("cannot be compared with " + file.path() + ": no .text");
  auto ba = file.section_bytes(*a);
  auto bb = twin.section_bytes(*b);
  if (a->address != b->address || !std::equal(ba.begin(), ba.end(), bb.begin(), bb.end())) {
    twin.fail("is not the twin of " + file.path() + ": their .text differs");
  }
}

// A symbol of the program must lie inside a section with contents of the
// file it comes from; that file (the twin, perhaps) is the one to blame.
void check_inside(const ElfFile& symbols, const ElfSymbol& s) {
  const ElfSection* in = symbols.section_at(s.value);
  if (in == nullptr || in->type == SHT_NOBITS || s.size > in->size - (s.value - in->address)) {
    symbols.fail("symbol " + s.name + " (" + std::to_string(s.size) + " bytes at address " +
                 std::to_string(s.value) + ") does not lie inside a section with contents");
  }
}

void from_symbols(const ElfFile& symbols, Located& out) {
  std::set<std::string> seen;
  for (const auto& s : symbols.symbols()) {
    if ((s.type == SymbolType::function && is_program_function(s.name)) ||
        (s.type == SymbolType::object && s.name == "number")) {
      check_inside(symbols, s);
    }
    if (s.type == SymbolType::function && is_program_function(s.name) && seen.insert(s.name).second) {
      out.functions.push_back({s.name, source_of(s.name), s.value, s.value + s.size, std::nullopt, {}});
    }
    if (s.name == "number" && s.type == SymbolType::object && !out.number) {
      out.number = NumberTable{s.value, s.size, {}};
    }
    // GCC names the copies it makes of a function "name.suffix" (.isra.0,
    // .constprop.0, .part.0, .cold).
    auto dot = s.name.find('.');
    if (dot != std::string::npos && dot > 0 && is_program_function(s.name.substr(0, dot))) {
      out.clone_symbols.push_back(s.name);
    }
  }
}

// Without names: the call-frame entries that follow `main` one after the
// other, with only alignment fill between them, are the program's functions.
// The first gap that holds anything else (`number`, or the zeros before it)
// ends the program's code.
void from_frames(const ElfFile& file, const CallFrames& frames, const Decoder& decoder, Located& out) {
  if (!out.main_from_entry) return;
  uint64_t at = *out.main_from_entry;
  while (true) {
    auto fde = frames.covering(at);
    if (!fde || fde->start != at) break;
    out.functions.push_back({"", "", fde->start, fde->end, fde, {}});
    const ElfSection* s = file.section_at(fde->end);
    if (s == nullptr || s->type == SHT_NOBITS) break;
    uint64_t room = std::min<uint64_t>(64, s->address + s->size - fde->end);
    auto code = decoder.decode(file.bytes_at_address(fde->end, room, "fill after a function"), fde->end);
    at = fill_end(code, fde->end);
  }
}

void library_symbols(const ElfFile& symbols, Located& out) {
  std::map<uint64_t, std::string> best;
  auto rank = [](const std::string& n) { return known_library_names().count(n) ? 0 : n[0] == '_' ? 2 : 1; };
  for (const auto& s : symbols.symbols()) {
    if (s.type != SymbolType::function || !s.defined() || s.name.empty() || is_program_function(s.name)) continue;
    auto it = best.find(s.value);
    if (it == best.end() || rank(s.name) < rank(it->second)) best[s.value] = s.name;
  }
  for (const auto& [address, name] : best) out.library_functions.emplace(address, name);
}

}  // namespace

Located locate(const ElfFile& file, const ElfFile* twin, const CallFrames& frames,
               const Decoder& decoder, Arch arch) {
  Located out;
  out.main_from_entry = main_from_entry_code(file, decoder, arch);
  if (twin != nullptr) check_twin(file, *twin);

  const ElfFile* names = nullptr;
  if (has_program_symbols(file)) {
    names = &file;
    out.located_by = "symbol table";
  } else if (twin != nullptr) {
    if (!has_program_symbols(*twin)) twin->fail("has no symbols of the program's functions");
    names = twin;
    out.located_by = "twin's symbol table";
  }

  if (names != nullptr) {
    out.bounds_from = names;
    from_symbols(*names, out);
    library_symbols(*names, out);
  } else {
    out.located_by = "call frames and entry code";
    from_frames(file, frames, decoder, out);
  }
  for (const auto& [address, name] : plt_entries(file, decoder)) out.library_functions[address] = name;
  std::sort(out.functions.begin(), out.functions.end(),
            [](const Function& a, const Function& b) { return a.start < b.start; });
  return out;
}

}  // namespace groundtruth
