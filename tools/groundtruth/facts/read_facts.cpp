#include "read_facts.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "blocks.h"
#include "call_frames.h"
#include "decoder.h"
#include "elf_file.h"
#include "entry_code.h"
#include "file_structure.h"
#include "locate.h"
#include "program.h"

namespace groundtruth {

namespace {

// The file's own symbols of the program's names, and its FILE symbols.
void read_program_symbols(const ElfFile& file, Facts& f) {
  for (const auto& s : file.symbols()) {
    if (is_program_function(s.name) || s.name == "number") {
      const ElfSection* in = file.section_of(s);
      f.program_symbols.push_back({s.name, s.value, s.size, s.type, s.binding, in == nullptr ? "" : in->name});
    }
  }
}

// Every construct name and source name of the program that occurs anywhere
// in the file's bytes. `main` and `number` are left out: the C library's
// own strings contain them.
std::vector<std::string> names_in_bytes(const ElfFile& file) {
  auto all = file.bytes(0, file.file_size(), "file");
  std::string_view image(reinterpret_cast<const char*>(all.data()), all.size());
  std::vector<std::string> found;
  std::vector<std::string> names;
  for (const auto& f : program_functions()) {
    if (f.name != "main") names.push_back(f.name);
  }
  for (const auto& s : program_sources()) names.push_back(s);
  for (const auto& n : names) {
    if (image.find(n) != std::string_view::npos) found.push_back(n);
  }
  return found;
}

// Bytes the file must hold at an address that `bounds` (the file, or the
// twin whose symbols gave it) stated; one that does not fit names `bounds`.
void require_contents(const ElfFile& file, const ElfFile& bounds, uint64_t address, uint64_t size,
                      const std::string& what) {
  const ElfSection* s = file.section_at(address);
  if (s == nullptr || s->type == SHT_NOBITS || size > s->size - (address - s->address)) {
    bounds.fail(what + " (" + std::to_string(size) + " bytes at address " + std::to_string(address) +
                ") does not lie inside a section with contents" + (&bounds == &file ? "" : " of " + file.path()));
  }
}

void decode_functions(const ElfFile& file, const ElfFile& bounds, const Decoder& decoder, Facts& f) {
  for (auto& fn : f.functions) {
    std::string label = fn.name.empty() ? "the function at " + std::to_string(fn.start) : fn.name;
    if (fn.end < fn.start) bounds.fail("function " + label + " ends before it starts");
    if (fn.end - fn.start > kMaxDecodedBytes) {
      bounds.fail("function " + label + " has " + std::to_string(fn.end - fn.start) + " bytes, more than the " +
                  std::to_string(kMaxDecodedBytes) + " decoded in one function");
    }
    require_contents(file, bounds, fn.start, fn.end - fn.start, "code of " + label);
    auto bytes = file.bytes_at_address(fn.start, fn.end - fn.start, "code of " + fn.name);
    fn.code = decoder.decode(bytes, fn.start);
    uint64_t reached = fn.code.empty() ? fn.start : fn.code.back().next();
    if (reached != fn.end) {
      bounds.fail("code of " + (fn.name.empty() ? std::string("a function") : fn.name) +
                  " does not decode at address " + std::to_string(reached) +
                  (&bounds == &file ? "" : ", where its symbol says it goes on to " + std::to_string(fn.end)));
    }
  }
}

// The bytes between consecutive pieces of the program's code: its functions
// and `number`, when it lies in the same code section.
void read_gaps(const ElfFile& file, const Decoder& decoder, Facts& f) {
  struct Piece {
    std::string name;
    uint64_t start, end;
  };
  std::vector<Piece> pieces;
  for (const auto& fn : f.functions) pieces.push_back({fn.name, fn.start, fn.end});
  if (f.number) pieces.push_back({"number", f.number->address, f.number->address + f.number->size});
  std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const Piece& a = pieces[i];
    const Piece& b = pieces[i + 1];
    if (b.start < a.end) continue;  // overlapping pieces: the layout check reports them
    const ElfSection* sa = file.section_at(a.end == a.start ? a.start : a.end - 1);
    const ElfSection* sb = file.section_at(b.start);
    if (sa == nullptr || sa != sb || sa->type == SHT_NOBITS) continue;
    Gap g{a.name, b.name, a.end, b.start, a.end, false};
    auto bytes = file.bytes_at_address(g.start, g.end - g.start, "gap after " + a.name);
    // Fill is short; decoding further than any fill runs would only cost memory.
    g.fill_end = fill_end(decoder.decode(bytes.first(std::min<size_t>(bytes.size(), kMaxDecodedBytes)), g.start),
                          g.start);
    g.rest_zero = std::all_of(bytes.begin() + (g.fill_end - g.start), bytes.end(), [](uint8_t b) { return b == 0; });
    f.gaps.push_back(g);
  }
}

void read_number(const ElfFile& file, const ElfFile& bounds, Facts& f) {
  if (!f.number) return;
  // Read through its absolute address: the bytes the loaded image holds there.
  uint64_t count = std::min<uint64_t>(f.number->size / 4, 64);
  require_contents(file, bounds, f.number->address, 4 * count, "number");
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t w = file.read_word(f.number->address + 4 * i, 4, "number");
    f.number->values.push_back(static_cast<int32_t>(static_cast<uint32_t>(w)));
  }
}

// The comparison at code[compare] guards the dispatch at code[dispatch] when
// a conditional jump between them leaves for the default: `ja` jumps there,
// `jbe` jumps towards the dispatch and falls through to it.
std::optional<BoundCheck> bound_check(const Function& fn, size_t compare, size_t dispatch) {
  for (size_t k = compare + 1; k < dispatch; ++k) {
    const Instruction& j = fn.code[k];
    if (!j.is_conditional || !j.target) continue;
    if (j.op == Opcode::ja) return BoundCheck{fn.code[compare].address, *j.target};
    if (j.mnemonic == "jbe") return BoundCheck{fn.code[compare].address, j.next()};
    return std::nullopt;
  }
  return std::nullopt;
}

// An indirect jump through [index*scale + table] reads a table of code
// addresses. Its length is the bound of the comparison that guards it, when
// there is one; otherwise entries are read while they point into the function.
void read_jump_tables(const ElfFile& file, Facts& f) {
  unsigned pointer = f.file.elf_class == 64 ? 8 : 4;
  for (const auto& fn : f.functions) {
    for (size_t i = 0; i < fn.code.size(); ++i) {
      const Instruction& in = fn.code[i];
      if (in.op != Opcode::jmp || !in.is_indirect || in.ops.empty()) continue;
      const Operand& m = in.ops[0];
      if (m.kind != Operand::Kind::mem || m.base != Reg::none || m.index == Reg::none || m.disp == 0) continue;
      JumpTable t;
      t.function = fn.name;
      t.dispatch = in.address;
      t.address = f.file.address(m.disp);
      t.entry_size = static_cast<unsigned>(m.scale);
      const ElfSection* s = file.section_at(t.address);
      t.section = s == nullptr ? "" : s->name;
      std::optional<uint64_t> bound;
      for (size_t k = i; k-- > 0 && k + 4 > i;) {
        const Instruction& c = fn.code[k];
        if (c.op == Opcode::cmp && c.ops.size() == 2 && c.ops[1].kind == Operand::Kind::imm) {
          if (c.ops[1].imm >= 0 && c.ops[1].imm < 4096) bound = static_cast<uint64_t>(c.ops[1].imm) + 1;
          t.bound_check = bound_check(fn, k, i);
          break;
        }
      }
      if (s != nullptr && s->type != SHT_NOBITS && (t.entry_size == 4 || t.entry_size == 8) &&
          t.entry_size == pointer) {
        // The entries the section holds from the table on. A bounded table
        // that needs more runs off its section: the file is malformed.
        uint64_t room = (s->size - (t.address - s->address)) / t.entry_size;
        if (bound && *bound > room) {
          file.fail("the jump table at address " + std::to_string(t.address) + " of " +
                    (fn.name.empty() ? "the function at " + std::to_string(fn.start) : fn.name) + " has " +
                    std::to_string(*bound) + " entries, but " + s->name + " holds only " + std::to_string(room));
        }
        uint64_t limit = std::min(bound.value_or(1024), room);
        for (uint64_t e = 0; e < limit; ++e) {
          uint64_t at = t.address + e * t.entry_size;
          uint64_t target = file.read_word(at, t.entry_size, "jump table entry");
          if (!bound && (target < fn.start || target >= fn.end)) break;
          t.targets.push_back(target);
        }
      }
      f.jump_tables.push_back(std::move(t));
    }
  }
}

void read_transfers(const Located& located, Facts& f) {
  auto function_at = [&](uint64_t a) -> const Function* {
    for (const auto& fn : f.functions) {
      if (a >= fn.start && a < fn.end) return &fn;
    }
    return nullptr;
  };
  for (const auto& fn : f.functions) {
    for (const auto& in : fn.code) {
      if (!in.target || !(in.is_call || in.is_jump)) continue;
      uint64_t target = *in.target;
      const Function* to = function_at(target);
      if (to == &fn) continue;  // a branch inside the function itself
      if (to != nullptr && target == to->start) {
        TransferKind kind = in.is_jump ? TransferKind::tail_jump
                            : defined_in_nonret_source(to->name) ? TransferKind::noreturn_call
                                                           : TransferKind::call;
        f.transfers.push_back({in.address, fn.name, to->name, kind, target, in.is_jump});
        continue;
      }
      if (to != nullptr) {
        f.outside_transfers.push_back({in.address, fn.name, target, to->name, in.is_jump, true});
        continue;
      }
      std::string name;
      if (auto it = located.library_functions.find(target); it != located.library_functions.end()) name = it->second;
      f.outside_transfers.push_back({in.address, fn.name, target, name, in.is_jump, false});
      if (name == "exit") f.transfers.push_back({in.address, fn.name, "exit", TransferKind::exit_call, target, in.is_jump});
    }
  }
  auto by_address = [](const auto& a, const auto& b) { return a.at < b.at; };
  std::sort(f.transfers.begin(), f.transfers.end(), by_address);
  std::sort(f.outside_transfers.begin(), f.outside_transfers.end(), by_address);
}

}  // namespace

Facts read_facts(const std::string& path, const std::optional<std::string>& twin_path,
                 const std::optional<std::string>& deliverable) {
  ElfFile file(path);
  std::unique_ptr<ElfFile> twin;
  if (twin_path) twin = std::make_unique<ElfFile>(*twin_path);

  Facts f;
  f.file = read_structure(file);
  if (deliverable) {
    f.expected = deliverable_named(*deliverable);
    if (!f.expected) throw FileError(path, "no deliverable is named '" + *deliverable + "'");
    f.expected_by = "--deliverable";
  } else {
    f.expected = deliverable_named(std::filesystem::path(path).filename().string());
    if (f.expected) f.expected_by = "file name";
  }
  read_program_symbols(file, f);
  const Arch arch = f.file.arch;

  Decoder decoder(arch);
  CallFrames frames(file);
  Located located = locate(file, twin.get(), frames, decoder, arch);
  f.functions = std::move(located.functions);
  f.number = located.number;
  f.located_by = located.located_by;
  f.naming_problems = located.naming_problems;
  f.main_from_entry = located.main_from_entry;
  f.clone_symbols = located.clone_symbols;
  if (!f.file.has_symbol_table) f.names_in_bytes = names_in_bytes(file);

  auto has = [&](const std::string& n) {
    return std::any_of(f.functions.begin(), f.functions.end(), [&](const Function& fn) { return fn.name == n; });
  };
  bool named = std::any_of(f.functions.begin(), f.functions.end(), [](const Function& fn) { return !fn.name.empty(); });
  // The reduced variant lacks VariableNumberArgs and the hard pair. Without
  // names, its nine functions against the full variant's twelve tell them apart.
  f.reduced = named ? !has("VariableNumberArgs") && !has("TailCallHardCaller") && !has("TailCallHardCallee")
                    : f.functions.size() == variant_functions(true).size();

  const ElfFile& bounds = located.bounds_from != nullptr ? *located.bounds_from : file;
  decode_functions(file, bounds, decoder, f);
  for (auto& fn : f.functions) {
    if (!fn.fde) fn.fde = frames.covering(fn.start);
  }
  read_number(file, bounds, f);
  read_gaps(file, decoder, f);
  read_jump_tables(file, f);
  read_transfers(located, f);
  for (const auto& fn : f.functions)
    if (never_returns(fn.name)) f.non_returning.push_back(fn.name);
  f.blocks = basic_blocks(f);
  f.fill = fill_ranges(f.gaps);
  f.data_in_code = data_in_code(f);

  // The entries that touch the program's own bytes: its functions, the fill
  // and zeros between them, and `number`. Other code between them (the
  // start-up code, when main has moved away) does not count.
  std::vector<AddressRange> pieces;
  for (const auto& fn : f.functions) pieces.push_back({fn.start, fn.end});
  for (const auto& g : f.gaps) pieces.push_back({g.start, g.rest_zero ? g.end : g.fill_end});
  if (f.number) pieces.push_back({f.number->address, f.number->address + f.number->size});
  for (const auto& e : frames.entries()) {
    bool touches = std::any_of(pieces.begin(), pieces.end(),
                               [&](const AddressRange& p) { return e.start < p.end && p.start < e.end; });
    if (touches) f.frame_entries.push_back(e);
  }
  return f;
}

}  // namespace groundtruth
