#include "read_facts.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string_view>

#include "call_frames.h"
#include "code_cache.h"
#include "decoder.h"
#include "elf_file.h"
#include "facts_builder.h"
#include "file_functions.h"
#include "file_structure.h"
#include "locate.h"
#include "program.h"
#include "text.h"

namespace groundtruth {

namespace {

// The file's own symbols of the program's names.
std::vector<ProgramSymbol> program_symbols(const ElfFile& file) {
  std::vector<ProgramSymbol> out;
  for (const auto& s : file.symbols()) {
    if (sample_function_named(s.name) || s.name == kNumberSymbol) {
      const ElfSection* in = file.section_of(s);
      out.push_back({s, in == nullptr ? "" : in->name});
    }
  }
  return out;
}

// Every construct name and source name of the program that occurs anywhere
// in the file's bytes. `main` and `number` are left out: the C library's
// own strings contain them.
std::vector<std::string> names_in_bytes(const ElfFile& file) {
  auto all = file.bytes(0, file.file_size(), "file");
  std::string_view image(reinterpret_cast<const char*>(all.data()), all.size());
  std::vector<std::string> names;
  for (SampleFunction f : sample_functions())
    if (f != SampleFunction::main) names.push_back(name_of(f));
  for (const auto& s : program_sources()) names.push_back(s);
  std::vector<std::string> found;
  for (const auto& n : names)
    if (image.find(n) != std::string_view::npos) found.push_back(n);
  return found;
}

// Bytes the file must hold at an address that `bounds` (the file, or the
// twin whose symbols gave it) stated; one that does not fit names `bounds`.
void require_contents(const ElfFile& file, const ElfFile& bounds, uint64_t address, uint64_t size,
                      const std::string& what) {
  const ElfSection* s = file.section_at(address);
  if (s == nullptr || s->kind == SectionKind::nobits || size > s->size - (address - s->address)) {
    bounds.fail(what + " (" + std::to_string(size) + " bytes at address " + hex(address) +
                ") does not lie inside a section with contents" + (&bounds == &file ? "" : " of " + file.path()));
  }
}

// Each function's code, which must decode from its start to its end.
void take_code(const ElfFile& file, const ElfFile& bounds, CodeCache& cache, std::vector<FoundFunction>& functions) {
  for (auto& fn : functions) {
    std::string label = fn.sample ? name_of(*fn.sample) : unnamed_function_label(fn.start);
    if (fn.end < fn.start) bounds.fail("function " + label + " ends before it starts");
    if (fn.end - fn.start > kMaxDecodedBytes) {
      bounds.fail("function " + label + " has " + std::to_string(fn.end - fn.start) + " bytes, more than the " +
                  std::to_string(kMaxDecodedBytes) + " decoded in one function");
    }
    require_contents(file, bounds, fn.start, fn.end - fn.start, "code of " + label);
    fn.code = cache.code(fn.start, fn.end);
    uint64_t reached = fn.code.empty() ? fn.start : fn.code.back().next();
    if (reached != fn.end) {
      bounds.fail("code of " + label + " does not decode at address " + hex(reached) +
                  (&bounds == &file ? "" : ", where its symbol says it goes on to " + hex(fn.end)));
    }
  }
}

// The bytes between consecutive pieces of the program's code: its functions
// and `number`, when both lie in the same code section.
std::vector<Gap> read_gaps(const ElfFile& file, const Decoder& decoder, const Found& found) {
  std::vector<AddressRange> pieces;
  for (const auto& fn : found.functions) pieces.push_back({fn.start, fn.end});
  if (found.number) pieces.push_back({found.number->address, found.number->end()});
  std::sort(pieces.begin(), pieces.end(), [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });
  std::vector<Gap> gaps;
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const AddressRange& a = pieces[i];
    const AddressRange& b = pieces[i + 1];
    if (b.start < a.end) continue;  // overlapping pieces: the layout check reports them
    const ElfSection* sa = file.section_at(a.end == a.start ? a.start : a.end - 1);
    const ElfSection* sb = file.section_at(b.start);
    if (sa == nullptr || sa != sb || sa->kind == SectionKind::nobits) continue;
    Gap g;
    g.start = a.end;
    g.end = b.start;
    auto bytes = file.bytes_at_address(g.start, g.end - g.start, "gap at " + hex(g.start));
    // Fill is short; decoding further than any fill runs would only cost memory.
    g.fill_end = fill_end(decoder.decode(bytes.first(std::min<size_t>(bytes.size(), kMaxDecodedBytes)), g.start),
                          g.start);
    g.rest_zero = std::all_of(bytes.begin() + (g.fill_end - g.start), bytes.end(), [](uint8_t b) { return b == 0; });
    gaps.push_back(g);
  }
  return gaps;
}

// `number`'s values, read through its absolute address: the bytes the
// loaded image holds there. Where a symbol (the file's or its twin's) gave
// its bounds, they must fit the file, or that symbol's file is at fault;
// where the code's structure gave them, the values that lie in the file are
// read and the checks judge the rest.
void read_number(const ElfFile& file, const ElfFile* bounds, NumberTable& number) {
  // A hostile size must not make a huge list: a few more values than the
  // table has show that it is too long.
  constexpr uint64_t kMaxValuesRead = 64;
  uint64_t count = std::min<uint64_t>(number.size / 4, kMaxValuesRead);
  if (bounds != nullptr) {
    require_contents(file, *bounds, number.address, 4 * count, "number");
  } else {
    const ElfSection* s = file.section_at(number.address);
    uint64_t room = s == nullptr || s->kind == SectionKind::nobits ? 0 : (s->size - (number.address - s->address)) / 4;
    count = std::min(count, room);
  }
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t w = file.read_word(number.address + 4 * i, 4, "number");
    number.values.push_back(static_cast<int32_t>(static_cast<uint32_t>(w)));
  }
}

// The comparison at code[compare] guards the dispatch at code[dispatch] when
// a conditional jump between them leaves for the default: `ja` jumps there,
// `jbe` jumps towards the dispatch and falls through to it.
std::optional<BoundCheck> bound_check(const FoundFunction& fn, size_t compare, size_t dispatch) {
  for (size_t k = compare + 1; k < dispatch; ++k) {
    const Instruction& j = fn.code[k];
    if (!j.is_conditional || !j.target) continue;
    if (j.op == Opcode::ja) return BoundCheck{fn.code[compare].address, *j.target};
    if (j.op == Opcode::jbe) return BoundCheck{fn.code[compare].address, j.next()};
    return std::nullopt;
  }
  return std::nullopt;
}

// An indirect jump through [index*scale + table] reads a table of code
// addresses. Its length is the bound of the comparison that guards it, when
// there is one; otherwise entries are read while they point into the function.
std::vector<JumpTable> read_jump_tables(const ElfFile& file, const Found& found) {
  // The compiler puts the bound's comparison within the few instructions
  // before the dispatch (a move that zero-extends the index may come between).
  constexpr size_t kBoundLookBack = 3;
  // Bounds beyond this are no switch's: the table is read as unbounded.
  constexpr int64_t kMaxBound = 4096;
  // An unbounded table is read no further than this many entries.
  constexpr uint64_t kMaxUnboundedEntries = 1024;
  unsigned pointer = found.file.elf_class == 64 ? 8 : 4;
  std::vector<JumpTable> tables;
  for (const auto& fn : found.functions) {
    for (size_t i = 0; i < fn.code.size(); ++i) {
      const Instruction& in = fn.code[i];
      if (in.op != Opcode::jmp || !in.is_indirect || in.ops.empty()) continue;
      const Operand& m = in.ops[0];
      if (m.kind != Operand::Kind::mem || m.base != Reg::none || m.index == Reg::none || m.disp == 0) continue;
      JumpTable t;
      t.dispatch = in.address;
      t.address = found.file.address(m.disp);
      t.entry_size = static_cast<unsigned>(m.scale);
      const ElfSection* s = file.section_at(t.address);
      t.section = s == nullptr ? "" : s->name;
      std::optional<uint64_t> bound;
      for (size_t k = i; k-- > 0 && k + kBoundLookBack + 1 > i;) {
        const Instruction& c = fn.code[k];
        if (c.op == Opcode::cmp && c.ops.size() == 2 && c.ops[1].kind == Operand::Kind::imm) {
          if (c.ops[1].imm >= 0 && c.ops[1].imm < kMaxBound) bound = static_cast<uint64_t>(c.ops[1].imm) + 1;
          t.bound_check = bound_check(fn, k, i);
          break;
        }
      }
      if (s != nullptr && s->kind != SectionKind::nobits && t.entry_size == pointer) {
        // The entries the section holds from the table on. A bounded table
        // that needs more runs off its section: the file is malformed.
        uint64_t room = (s->size - (t.address - s->address)) / t.entry_size;
        if (bound && *bound > room) {
          file.fail("the jump table at address " + hex(t.address) + " of " +
                    (fn.sample ? name_of(*fn.sample) : unnamed_function_label(fn.start)) + " has " +
                    std::to_string(*bound) + " entries, but " + s->name + " holds only " + std::to_string(room));
        }
        uint64_t limit = std::min(bound.value_or(kMaxUnboundedEntries), room);
        for (uint64_t e = 0; e < limit; ++e) {
          uint64_t target = file.read_word(t.address + e * t.entry_size, t.entry_size, "jump table entry");
          if (!bound && (target < fn.start || target >= fn.end)) break;
          t.targets.push_back(target);
        }
      }
      tables.push_back(std::move(t));
    }
  }
  return tables;
}

}  // namespace

Facts read_facts(const std::string& path, const std::optional<std::string>& twin,
                 const std::optional<std::string>& deliverable) {
  return build_facts(read_found(path, twin, deliverable));
}

Found read_found(const std::string& path, const std::optional<std::string>& twin_path,
                 const std::optional<std::string>& deliverable) {
  ElfFile file(path);
  std::unique_ptr<ElfFile> twin;
  if (twin_path) twin = std::make_unique<ElfFile>(*twin_path);

  Found found;
  found.file = read_structure(file);
  if (deliverable) {
    found.expected = deliverable_named(*deliverable);
    if (!found.expected)
      throw FaultError({path, FaultPart::command_line, "no deliverable is named '" + *deliverable + "'"});
    found.expected_by = ExpectedBy::option;
  } else {
    found.expected = deliverable_named(std::filesystem::path(path).filename().string());
    found.expected_by = ExpectedBy::file_name;
  }
  found.program_symbols = program_symbols(file);
  if (!found.file.has_symbol_table) found.names_in_bytes = names_in_bytes(file);

  Decoder decoder(found.file.arch);
  CallFrames frames(file);
  CodeCache code(file, decoder);
  const ElfFile* bounds_from = locate(file, twin.get(), frames, decoder, code, found);
  const ElfFile& bounds = bounds_from != nullptr ? *bounds_from : file;
  // A stripped file's start-up ranges and entry call, as its twin names them.
  if (twin && !found.file.has_symbol_table) name_by_symbols(*twin, file, found.file);

  take_code(file, bounds, code, found.functions);
  for (auto& fn : found.functions)
    if (!fn.fde) fn.fde = frames.covering(fn.start);
  if (found.number) read_number(file, bounds_from, *found.number);
  found.gaps = read_gaps(file, decoder, found);
  found.jump_tables = read_jump_tables(file, found);
  found.frame_entries = frames.entries();
  read_file_functions(file, twin.get(), frames, found);
  return found;
}

}  // namespace groundtruth
