/*
 * Finds where the sample program's functions, its `number` table and the C library functions lie
 * in an ELF file. locate() first reads the entry code for main's address, then takes names from
 * the file's own symbols or, failing that, from a twin with identical code. With no names to use,
 * it starts at main and walks the call-frame entries, so functions come out unnamed. PLT entries
 * are added last in every case, and the functions are then sorted by address. The helpers share
 * one Located, which each fills in part.
 */
#include "locate.h"

#include <capstone/x86.h>

#include <algorithm>
#include <set>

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

// One matching function symbol is enough to choose the symbol route; a `number` object alone is
// not.
bool has_program_symbols(const ElfFile& f) {
  return std::any_of(f.symbols().begin(), f.symbols().end(), [](const ElfSymbol& s) {
    return s.type == STT_FUNC && is_program_function(s.name);
  });
}

// A stripped file and its twin are one link: the code must be the same.
void check_twin(const ElfFile& file, const ElfFile& twin) {
  if (twin.header().e_machine != file.header().e_machine || twin.is_64() != file.is_64()) {
    twin.fail("is not the twin of " + file.path() + ": another processor or class");
  }
  const ElfSection* a = file.section(".text");
  const ElfSection* b = twin.section(".text");
  if (a == nullptr || b == nullptr) twin.fail("cannot be compared with " + file.path() + ": no .text");
  auto ba = file.section_bytes(*a);
  auto bb = twin.section_bytes(*b);
  // The four-iterator form of std::equal also compares the lengths, so a .text that is merely a
  // prefix of the other does not pass.
  if (a->address != b->address || !std::equal(ba.begin(), ba.end(), bb.begin(), bb.end())) {
    twin.fail("is not the twin of " + file.path() + ": their .text differs");
  }
}

// A symbol of the program must lie inside a section with contents of the
// file it comes from; that file (the twin, perhaps) is the one to blame.
void check_inside(const ElfFile& symbols, const ElfSymbol& s) {
  const ElfSection* in = symbols.section_at(s.value);
  // The size is compared with the room left in the section, not value + size with its end, because
  // that sum could wrap around. With a section at 0x1000 of 0x100 bytes, a symbol at 0x10f0 has
  // 0x10 bytes of room, so a size of 0x20 fails.
  if (in == nullptr || in->type == SHT_NOBITS || s.size > in->size - (s.value - in->address)) {
    symbols.fail("symbol " + s.name + " (" + std::to_string(s.size) + " bytes at address " +
                 std::to_string(s.value) + ") does not lie inside a section with contents");
  }
}

void from_symbols(const ElfFile& symbols, Located& out) {
  std::set<std::string> seen;
  for (const auto& s : symbols.symbols()) {
    if ((s.type == STT_FUNC && is_program_function(s.name)) || (s.type == STT_OBJECT && s.name == "number")) {
      check_inside(symbols, s);
    }
    // The first symbol of a name gives the function; later ones of the same name are still checked
    // above but add no second entry.
    if (s.type == STT_FUNC && is_program_function(s.name) && seen.insert(s.name).second) {
      out.functions.push_back({s.name, source_of(s.name), s.value, s.value + s.size, std::nullopt, {}});
    }
    if (s.name == "number" && s.type == STT_OBJECT && !out.number) {
      out.number = NumberTable{s.value, s.size, {}};
    }
    // GCC names the copies it makes of a function "name.suffix" (.isra.0,
    // .constprop.0, .part.0, .cold).
    auto dot = s.name.find('.');
    // TailCallee.constprop.0 has its first dot at 10, and the ten characters before it name a
    // program function, so the full symbol is kept as a clone. A name that begins with a dot has
    // no stem and is passed over.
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
  // Without main's address the walk has no starting point, and the function list stays empty.
  if (!out.main_from_entry) return;
  uint64_t at = *out.main_from_entry;
  while (true) {
    auto fde = frames.covering(at);
    // An entry that covers the address but starts before it means the address is in the middle of
    // some other code, so the walk ends there.
    if (!fde || fde->start != at) break;
    out.functions.push_back({"", "", fde->start, fde->end, fde, {}});
    const ElfSection* s = file.section_at(fde->end);
    if (s == nullptr || s->type == SHT_NOBITS) break;
    // At most 64 bytes are decoded in search of fill, fewer near the section's end, so that the
    // read does not run past it.
    uint64_t room = std::min<uint64_t>(64, s->address + s->size - fde->end);
    auto code = decoder.decode(file.bytes_at_address(fde->end, room, "fill after a function"), fde->end);
    at = fill_end(code, fde->end);
  }
}

// Dynamic files call the C library through PLT entries, each an indirect
// jump through the GOT slot that a jump-slot relocation names.
void plt_entries(const ElfFile& file, const Decoder& decoder, Located& out) {
  std::map<uint64_t, std::string> slots;
  // x86-64 files name their jump slots in .rela.plt, i386 files in .rel.plt; asking for both saves
  // a case for the class.
  for (const char* rel : {".rela.plt", ".rel.plt"}) {
    for (const auto& r : file.relocations(rel)) slots[r.offset] = r.symbol;
  }
  if (slots.empty()) return;
  for (const auto& s : file.sections()) {
    // The prefix test takes in .plt.sec and .plt.got as well as .plt, since the jumps may lie in
    // any of them.
    if (s.name.rfind(".plt", 0) != 0 || s.type == SHT_NOBITS || !(s.flags & SHF_EXECINSTR)) continue;
    if (s.size > kMaxDecodedBytes) {
      file.fail("section " + s.name + " has " + std::to_string(s.size) + " bytes, more than the " +
                std::to_string(kMaxDecodedBytes) + " decoded in one piece");
    }
    for (const auto& in : decoder.decode(file.section_bytes(s), s.address)) {
      if (in.id != X86_INS_JMP || !in.is_indirect || in.ops.empty()) continue;
      const Operand& m = in.ops[0];
      if (m.kind != Operand::Kind::mem || !m.index.empty()) continue;
      uint64_t slot = static_cast<uint64_t>(m.disp);
      // A rip-relative slot counts from the next instruction: a 6-byte jump at 0x401030 with
      // displacement 0x2fe2 gives 0x401036 + 0x2fe2 = 0x404018. Without a base register the
      // displacement is the address itself. Any other base has a value unknown here, so that jump
      // is skipped.
      if (m.base == "rip") slot += in.next();
      else if (!m.base.empty()) continue;
      // In a 32-bit file the widened displacement may carry sign bits above bit 31, which would
      // keep it from matching a relocation's offset.
      if (!file.is_64()) slot &= 0xffffffffu;
      auto it = slots.find(slot);
      if (it == slots.end()) continue;
      // Entries are 16 bytes; a call goes to the entry's first byte.
      uint64_t entry = s.address + ((in.address - s.address) & ~uint64_t{15});
      // The jump need not be the entry's first instruction: with a section at 0x401020 and a jump
      // at 0x401034, offset 0x14 rounds down to 0x10 and the entry is 0x401030. Both addresses get
      // the name, and assignment replaces a name that library_symbols put there.
      out.library_functions[entry] = it->second;
      out.library_functions[in.address] = it->second;
    }
  }
}

void library_symbols(const ElfFile& symbols, Located& out) {
  std::map<uint64_t, std::string> best;
  // The lowest rank wins: known names 0, plain names 1, names with a leading underscore 2. Reading
  // n[0] relies on the loop below skipping empty names first.
  auto rank = [](const std::string& n) { return known_library_names().count(n) ? 0 : n[0] == '_' ? 2 : 1; };
  for (const auto& s : symbols.symbols()) {
    if (s.type != STT_FUNC || s.section == SHN_UNDEF || s.name.empty() || is_program_function(s.name)) continue;
    auto it = best.find(s.value);
    // The comparison is strict, so of two aliases with equal rank the one listed first stays.
    if (it == best.end() || rank(s.name) < rank(it->second)) best[s.value] = s.name;
  }
  for (const auto& [address, name] : best) out.library_functions.emplace(address, name);
}

}  // namespace

// Follows register constants and pushes through at most 96 bytes of entry code up to the call that
// hands main to the C library. The result is empty if that call is not found or its argument is
// not a known constant.
std::optional<uint64_t> main_from_entry_code(const ElfFile& file, const Decoder& decoder, Arch arch) {
  uint64_t entry = file.header().e_entry;
  const ElfSection* s = file.section_at(entry);
  if (s == nullptr || s->type == SHT_NOBITS || !(s->flags & SHF_EXECINSTR)) return std::nullopt;
  uint64_t room = std::min<uint64_t>(96, s->address + s->size - entry);
  auto code = decoder.decode(file.bytes_at_address(entry, room, "entry code"), entry);

  std::map<std::string, uint64_t> constant;  // registers holding a known value
  std::vector<std::optional<uint64_t>> pushed;
  for (size_t i = 0; i < code.size(); ++i) {
    const Instruction& in = code[i];
    if (in.is_call) {
      // The start-up code puts a hlt after the call to the start routine, which does not come
      // back; that tells this call from others on the way.
      bool never_returns = i + 1 < code.size() && code[i + 1].id == X86_INS_HLT;
      if (never_returns) {
        if (arch == Arch::x86_64) {
          auto it = constant.find("rdi");
          return it == constant.end() ? std::nullopt : std::optional<uint64_t>(it->second);
        }
        // On i386 the first argument is pushed last, so main is the newest push, provided its
        // value was known.
        return pushed.empty() ? std::nullopt : pushed.back();
      }
      continue;
    }
    // A push of an unknown value is recorded too; otherwise an older constant would pass for the
    // last argument.
    if (in.id == X86_INS_PUSH && in.ops.size() == 1) {
      const Operand& o = in.ops[0];
      if (o.kind == Operand::Kind::imm) pushed.push_back(static_cast<uint64_t>(o.imm) & 0xffffffffu);
      else if (o.kind == Operand::Kind::reg && constant.count(full_register(o.reg)))
        pushed.push_back(constant[full_register(o.reg)]);
      else pushed.push_back(std::nullopt);
      continue;
    }
    if ((in.id == X86_INS_MOV || in.id == X86_INS_MOVABS) && in.ops.size() == 2 &&
        in.ops[0].kind == Operand::Kind::reg && in.ops[1].kind == Operand::Kind::imm) {
      constant[full_register(in.ops[0].reg)] = static_cast<uint64_t>(in.ops[1].imm);
      continue;
    }
    if (in.id == X86_INS_LEA && in.ops.size() == 2 && in.ops[0].kind == Operand::Kind::reg &&
        in.ops[1].kind == Operand::Kind::mem && in.ops[1].base == "rip" && in.ops[1].index.empty()) {
      // Position-independent entry code: lea main(%rip), %rdi.
      constant[full_register(in.ops[0].reg)] = in.next() + static_cast<uint64_t>(in.ops[1].disp);
      continue;
    }
    // Any other instruction makes what it writes unknown, so a stale constant is not taken for
    // main.
    for (const auto& r : in.regs_written) constant.erase(full_register(r));
  }
  return std::nullopt;
}

Located locate(const ElfFile& file, const ElfFile* twin, const CallFrames& frames,
               const Decoder& decoder, Arch arch) {
  Located out;
  out.main_from_entry = main_from_entry_code(file, decoder, arch);
  // The twin is checked even if the file has its own symbols, and before any address is taken from
  // it.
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
    from_symbols(*names, out);
    // This must precede plt_entries, because emplace keeps an existing name while plt_entries
    // overwrites.
    library_symbols(*names, out);
  } else {
    out.located_by = "call frames and entry code";
    from_frames(file, frames, decoder, out);
  }
  plt_entries(file, decoder, out);
  std::sort(out.functions.begin(), out.functions.end(),
            [](const Function& a, const Function& b) { return a.start < b.start; });
  return out;
}

}  // namespace groundtruth
