#include "locate.h"

#include <algorithm>
#include <set>
#include <span>

#include "entry_code.h"
#include "plt.h"
#include "program.h"
#include "promises.h"
#include "structural_names.h"
#include "text.h"

namespace groundtruth {

namespace {

// Among aliases at one address (printf and _IO_printf) these names win: the
// C library functions the program calls, and those a compiler may call in
// their place or beside them.
const std::set<std::string>& known_library_names() {
  static const std::set<std::string> names = [] {
    std::set<std::string> out = {"scanf", "puts", "putchar", "abort", "_exit", "__stack_chk_fail"};
    for (const auto& name : library_function_names()) out.insert(name);
    return out;
  }();
  return names;
}

bool is_program_function(const ElfSymbol& s) {
  return s.type == SymbolType::function && sample_function_named(s.name).has_value();
}

bool has_program_symbols(const ElfFile& f) {
  return std::any_of(f.symbols().begin(), f.symbols().end(), is_program_function);
}

// A stripped file and its twin are one link: the code must be the same.
void check_twin(const ElfFile& file, const ElfFile& twin) {
  if (twin.header().e_machine != file.header().e_machine || twin.is_64() != file.is_64()) {
    twin.fail("is not the twin of " + file.path() + ": another processor or class");
  }
  const std::string code = kCodeSection;
  const ElfSection* a = file.section(code);
  const ElfSection* b = twin.section(code);
  if (a == nullptr) file.fail("has no " + code + " to compare with its twin " + twin.path());
  if (b == nullptr) twin.fail("cannot be compared with " + file.path() + ": no " + code);
  auto ba = file.section_bytes(*a);
  auto bb = twin.section_bytes(*b);
  if (a->address != b->address || !std::equal(ba.begin(), ba.end(), bb.begin(), bb.end())) {
    twin.fail("is not the twin of " + file.path() + ": their " + code + " differs");
  }
  // Stripping keeps .comment: a twin that names other tools is another build.
  // (A .comment of another type is no note of the tools; the symbols
  // property judges that.)
  const ElfSection* ca = file.section(".comment");
  const ElfSection* cb = twin.section(".comment");
  auto note = [](const ElfSection* s) { return s == nullptr || s->kind == SectionKind::progbits; };
  auto bytes_of = [](const ElfFile& f, const ElfSection* s) {
    return s != nullptr ? f.section_bytes(*s) : std::span<const uint8_t>{};
  };
  auto comment_a = bytes_of(file, ca);
  auto comment_b = bytes_of(twin, cb);
  if (note(ca) && note(cb) && !std::equal(comment_a.begin(), comment_a.end(), comment_b.begin(), comment_b.end())) {
    twin.fail("is not the twin of " + file.path() + ": their .comment differs (other tools made them)");
  }
}

// A symbol of the program must lie inside a section with contents of the
// file it comes from; that file (the twin, perhaps) is the one to blame.
void check_inside(const ElfFile& symbols, const ElfSymbol& s) {
  const ElfSection* in = symbols.section_at(s.value);
  if (in == nullptr || in->kind == SectionKind::nobits || s.size > in->size - (s.value - in->address)) {
    symbols.fail("symbol " + s.name + " (" + std::to_string(s.size) + " bytes at address " + hex(s.value) +
                 ") does not lie inside a section with contents");
  }
}

// The functions and `number` a symbol table lists (the first symbol of each
// name), and the compiler's copies of functions.
struct FromSymbols {
  std::vector<FoundFunction> functions;
  std::optional<NumberTable> number;
  std::vector<std::string> clone_symbols;
};

FromSymbols from_symbols(const ElfFile& symbols) {
  FromSymbols out;
  std::set<SampleFunction> seen;
  for (const auto& s : symbols.symbols()) {
    bool is_number = s.type == SymbolType::object && s.name == kNumberSymbol;
    if (is_program_function(s) || is_number) check_inside(symbols, s);
    if (is_program_function(s) && seen.insert(*sample_function_named(s.name)).second) {
      out.functions.push_back({sample_function_named(s.name), s.value, s.value + s.size, std::nullopt, {}});
    }
    if (is_number && !out.number) out.number = NumberTable{s.value, s.size, {}};
    // GCC names the copies it makes of a function "name.suffix" (.isra.0,
    // .constprop.0, .part.0, .cold).
    auto dot = s.name.find('.');
    if (dot != std::string::npos && dot > 0 && sample_function_named(std::string_view(s.name).substr(0, dot))) {
      out.clone_symbols.push_back(s.name);
    }
  }
  return out;
}

// Without names: the call-frame entries that follow `main` one after the
// other, with only alignment fill between them, are the program's functions.
// The first gap that holds anything else (`number`, or the zeros before it)
// ends the program's code.
std::vector<FoundFunction> from_frames(const ElfFile& file, const CallFrames& frames, const Decoder& decoder,
                                       uint64_t main) {
  // Alignment fill is shorter than the alignment it pads to; more than this
  // is not fill.
  constexpr uint64_t kMaxFillBytes = 64;
  std::vector<FoundFunction> out;
  uint64_t at = main;
  while (true) {
    auto fde = frames.covering(at);
    if (!fde || fde->start != at) break;
    out.push_back({std::nullopt, fde->start, fde->end, fde, {}});
    const ElfSection* s = file.section_at(fde->end);
    if (s == nullptr || s->kind == SectionKind::nobits) break;
    uint64_t room = std::min<uint64_t>(kMaxFillBytes, s->address + s->size - fde->end);
    auto code = decoder.decode(file.bytes_at_address(fde->end, room, "fill after a function"), fde->end);
    at = fill_end(code, fde->end);
  }
  return out;
}

// The functions that follow `main`, with the names the code's structure
// gives them, and what it lacked to name them.
struct FromStructure {
  std::vector<FoundFunction> functions;
  std::optional<NumberTable> number;
  std::map<uint64_t, std::string> library_functions;
  std::vector<std::string> naming_problems;
};

FromStructure from_structure(const ElfFile& file, const CallFrames& frames, const Decoder& decoder, CodeCache& code,
                             const std::optional<uint64_t>& main) {
  FromStructure out;
  if (!main) {
    out.naming_problems.push_back("the entry code hands no main to the C library");
    return out;
  }
  out.functions = from_frames(file, frames, decoder, *main);
  out.naming_problems = name_from_structure(file, code, *main, out.functions, out.number, out.library_functions);
  return out;
}

// The code's structure held against the names that symbols give (the
// file's own or its twin's): every structural reading runs whether or not
// names come from elsewhere, and the names only add what must agree. For a
// stripped file with its twin, the structure reads the functions from the
// file's call frames, and a twin whose functions start, end or are named
// otherwise than the file's code makes them is no twin of it; for a file
// with symbols of its own, from those symbols' ranges. Returns what the
// structure lacked to lead to the sample, and where it names a function or
// places `number` otherwise than the symbols: faults of the file's code.
std::vector<std::string> structure_against(const ElfFile& file, const ElfFile* twin, const CallFrames& frames,
                                           const Decoder& decoder, CodeCache& code, std::optional<uint64_t> main,
                                           const FromSymbols& listed) {
  FromStructure own;
  if (twin != nullptr) {
    own = from_structure(file, frames, decoder, code, main);
    for (const auto& fn : own.functions) {
      auto it = std::find_if(listed.functions.begin(), listed.functions.end(),
                             [&](const FoundFunction& t) { return t.start == fn.start; });
      if (it != listed.functions.end() && it->end != fn.end) {
        twin->fail("gives " + name_of(*it->sample) + " " + std::to_string(it->end - it->start) + " bytes at " +
                   hex(it->start) + ", but its call-frame entry in " + file.path() + " covers " +
                   std::to_string(fn.end - fn.start));
      }
    }
  } else {
    // The symbol's main where the entry code's hand-over is not followed.
    if (!main) {
      for (const auto& fn : listed.functions)
        if (fn.sample == SampleFunction::main) main = fn.start;
    }
    if (!main) return {"no main to start from"};
    for (const auto& fn : listed.functions) own.functions.push_back({std::nullopt, fn.start, fn.end, fn.fde, {}});
    std::sort(own.functions.begin(), own.functions.end(),
              [](const FoundFunction& a, const FoundFunction& b) { return a.start < b.start; });
    own.naming_problems = name_from_structure(file, code, *main, own.functions, own.number, own.library_functions);
  }
  if (!own.naming_problems.empty()) return own.naming_problems;
  std::vector<std::string> problems;
  for (const auto& fn : own.functions) {
    auto it = std::find_if(listed.functions.begin(), listed.functions.end(),
                           [&](const FoundFunction& t) { return t.start == fn.start; });
    if (it != listed.functions.end() && it->sample == fn.sample) continue;
    std::string named = it == listed.functions.end() ? std::string("nothing") : name_of(*it->sample);
    if (twin != nullptr) {
      twin->fail("names " + unnamed_function_label(fn.start) + " " + named + ", but the code of " + file.path() +
                 " makes it " + name_of(*fn.sample));
    }
    problems.push_back("the code makes " + unnamed_function_label(fn.start) + " " + name_of(*fn.sample) +
                       ", its symbol names " + named);
  }
  if (twin != nullptr && listed.functions.size() != own.functions.size()) {
    twin->fail("has " + std::to_string(listed.functions.size()) + " program functions, but the code of " +
               file.path() + " has " + std::to_string(own.functions.size()));
  }
  // Naming finds number wherever it finds DataInText; a file whose code has
  // no DataInText leaves it unplaced, and that disagrees with any symbol.
  auto placed = [](const std::optional<NumberTable>& n) { return n ? "at " + hex(n->address) : std::string("nowhere"); };
  if (!listed.number || !own.number || listed.number->address != own.number->address) {
    problems.push_back("DataInText reads number " + placed(own.number) + ", the symbols place it " +
                       placed(listed.number));
  }
  return problems;
}

// A twin given to a file with symbols of its own is held against them: the
// twin must pass as a twin on its own (program symbols inside sections with
// contents) and list the program's names at the same addresses and sizes.
void check_twin_symbols(const ElfFile& file, const ElfFile& twin, const FromSymbols& own) {
  if (!has_program_symbols(twin)) twin.fail("has no symbols of the program's functions");
  FromSymbols theirs = from_symbols(twin);
  auto ranges = [](const FromSymbols& l) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> out;
    for (const auto& fn : l.functions) out[name_of(*fn.sample)] = {fn.start, fn.end - fn.start};
    if (l.number) out[kNumberSymbol] = {l.number->address, l.number->size};
    return out;
  };
  auto here = ranges(own);
  auto there = ranges(theirs);
  auto show = [](const std::pair<uint64_t, uint64_t>& r) {
    return std::to_string(r.second) + " bytes at address " + hex(r.first);
  };
  for (const auto& [name, r] : here) {
    auto it = there.find(name);
    if (it == there.end()) twin.fail("does not agree with " + file.path() + ": it lists no " + name);
    if (it->second != r) {
      twin.fail("does not agree with " + file.path() + ": its " + name + " is " + show(it->second) + ", there " +
                show(r));
    }
  }
  for (const auto& [name, r] : there) {
    if (!here.count(name)) twin.fail("does not agree with " + file.path() + ": it lists " + name + ", the file does not");
  }
}

void library_symbols(const ElfFile& symbols, std::map<uint64_t, std::string>& out) {
  std::map<uint64_t, std::string> best;
  auto rank = [](const std::string& n) { return known_library_names().count(n) ? 0 : n[0] == '_' ? 2 : 1; };
  for (const auto& s : symbols.symbols()) {
    if (s.type != SymbolType::function || !s.defined() || s.name.empty() || is_program_function(s)) continue;
    auto it = best.find(s.value);
    if (it == best.end() || rank(s.name) < rank(it->second)) best[s.value] = s.name;
  }
  for (const auto& [address, name] : best) out.emplace(address, name);
}

}  // namespace

const ElfFile* locate(const ElfFile& file, const ElfFile* twin, const CallFrames& frames, const Decoder& decoder,
                      CodeCache& code, Found& found) {
  found.main_from_entry = main_from_entry_code(file, decoder, found.file.arch);
  if (twin != nullptr) check_twin(file, *twin);

  const ElfFile* names = nullptr;
  if (has_program_symbols(file)) {
    names = &file;
    found.located_by = LocatedBy::symbol_table;
  } else if (twin != nullptr) {
    if (!has_program_symbols(*twin)) twin->fail("has no symbols of the program's functions");
    names = twin;
    found.located_by = LocatedBy::twin_symbol_table;
  }

  if (names != nullptr) {
    FromSymbols listed = from_symbols(*names);
    library_symbols(*names, found.library_functions);
    // The file's own symbols place the C library's functions; a twin's
    // only name them, since nothing holds its library symbols to the file.
    if (names == &file)
      for (const auto& [address, name] : found.library_functions) found.library_entries.insert(address);
    found.structure_problems = faults_of(
        file.path(), FaultPart::structure,
        structure_against(file, names == twin ? twin : nullptr, frames, decoder, code, found.main_from_entry, listed));
    if (twin != nullptr && names == &file) check_twin_symbols(file, *twin, listed);
    found.functions = std::move(listed.functions);
    found.number = listed.number;
    found.clone_symbols = std::move(listed.clone_symbols);
  } else {
    found.located_by = LocatedBy::structure;
    FromStructure named = from_structure(file, frames, decoder, code, found.main_from_entry);
    found.functions = std::move(named.functions);
    found.number = named.number;
    found.library_functions = std::move(named.library_functions);
    found.naming_problems = faults_of(file.path(), FaultPart::naming, named.naming_problems);
  }
  for (const auto& [address, name] : plt_entries(file, decoder)) {
    found.library_functions[address] = name;
    found.library_entries.insert(address);
  }
  return names;
}

}  // namespace groundtruth
