#include "file_structure.h"

#include <elf.h>

#include "elf_file.h"

#include <algorithm>

#include "decoder.h"
#include "loaded_image.h"
#include "sha256.h"
#include "start_up.h"

namespace groundtruth {

namespace {

SegmentType segment_type(uint32_t t) {
  switch (t) {
    case PT_LOAD: return SegmentType::load;
    case PT_DYNAMIC: return SegmentType::dynamic;
    case PT_INTERP: return SegmentType::interp;
    case PT_NOTE: return SegmentType::note;
    case PT_PHDR: return SegmentType::phdr;
    case PT_TLS: return SegmentType::tls;
    case PT_GNU_EH_FRAME: return SegmentType::eh_frame;
    case PT_GNU_STACK: return SegmentType::stack;
    case PT_GNU_RELRO: return SegmentType::relro;
    case PT_GNU_PROPERTY: return SegmentType::property;
  }
  return SegmentType::other;
}

// Where a debugger reads symbols or debugging data from, by section name.
bool is_debug_section(const std::string& name) {
  // Compared as prefixes, so .debug also covers .debug_info and .stab covers .stabstr.
  for (const char* prefix : {".debug", ".zdebug", ".stab", ".gdb_index", ".line", ".gnu_debuglink",
                             ".gnu_debugaltlink", ".gnu_debugdata", ".ctf"}) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace


const char* to_string(Linking linking) { return linking == Linking::static_linked ? "static" : "dynamic"; }

FileStructure read_structure(const ElfFile& file) {
  FileStructure f;
  f.path = file.path();
  f.sha256 = sha256_hex(file.bytes(0, file.file_size(), "the whole file"));
  f.toolchain = read_toolchain(file);
  const ElfHeader& h = file.header();
  f.elf_class = file.is_64() ? 64 : 32;
  f.type_number = h.e_type;
  f.type = h.e_type == ET_EXEC ? FileType::executable : h.e_type == ET_DYN ? FileType::position_independent : FileType::other;
  f.little_endian = h.e_ident[EI_DATA] == ELFDATA2LSB;
  f.sections = file.sections();
  for (const auto& p : file.segments()) {
    f.segments.push_back({segment_type(p.type), p.vaddr, (p.flags & PF_X) != 0, (p.flags & PF_W) != 0, p.offset,
                          p.file_size, p.memory_size});
  }
  for (const auto& s : file.dynamic_symbols()) {
    if (s.name.empty()) continue;
    if (s.defined()) f.dynamic_exports.push_back(s.name);
    else (s.binding == SymbolBinding::weak ? f.weak_imports : f.imports).push_back(s.name);
  }
  std::sort(f.imports.begin(), f.imports.end());
  std::sort(f.weak_imports.begin(), f.weak_imports.end());
  std::sort(f.dynamic_exports.begin(), f.dynamic_exports.end());
  for (const auto& s : file.sections()) {
    if (s.type == SHT_SYMTAB) f.symbol_tables.push_back(s.name);
    if (is_debug_section(s.name)) f.debug_sections.push_back(s.name);
  }
  f.has_symbol_table = !f.symbol_tables.empty();
  for (const auto& s : file.symbols()) {
    if (s.type == SymbolType::file) f.file_symbols.push_back(s.name);
  }
  // Code for another processor cannot be decoded, so none of the facts the
  // checks need can be read. The processor check still judges an x86 file of
  // the other class (x32), whose code decodes.
  if (h.e_machine != EM_386 && h.e_machine != EM_X86_64) {
    file.fail("ELF for machine " + std::to_string(h.e_machine) + ", not x86: its code cannot be decoded");
  }
  f.arch = h.e_machine == EM_386 ? Arch::i386 : Arch::x86_64;

  Decoder decoder(f.arch);
  read_loader_view(file, decoder, f.arch, f);
  f.linking = f.interpreter || !f.needed.empty() ? Linking::dynamic_linked : Linking::static_linked;
  return f;
}

void name_by_symbols(const ElfFile& symbols, const ElfFile& file, FileStructure& f) {
  // Names already present are kept. The target is an address in the described file looked up in
  // symbols, so the two files must share one layout.
  if (f.entry_call && f.entry_call->names.empty() && f.entry_call->target) {
    f.entry_call->names = function_names_at(symbols, *f.entry_call->target);
    if (!f.entry_call->names.empty()) f.entry_call->named_by = "the symbol table of " + symbols.path();
  }
  if (f.linking == Linking::static_linked) {
    LoadedImage image(file, f.loader_faults);
    read_start_up_ranges(symbols, image, f.relocations, f.start_up);
  }
}

}  // namespace groundtruth
