/*
 * Collects facts about one ELF file from two sources: libelf for headers, sections and symbols,
 * and the printed output of readelf, sha256sum and objdump for the rest. read_file_view calls
 * read_elf_view before it reads version needs, because the interpreter flag found there decides
 * whether they are read at all. bytes_at and disassemble then answer questions about a filled
 * view. When a twin is given, symbols and disassembly come from it, while section bytes and
 * headers stay those of the file itself.
 */
#include "file_view.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "process_run.h"

namespace sample_test {

namespace {

// Owns the descriptor and the libelf handle opened on it. Copying is deleted because two owners
// would release both twice.
class ElfFile {
 public:
  explicit ElfFile(const std::string& path) : path_(path) {
    // libelf requires this version call before elf_begin.
    if (elf_version(EV_CURRENT) == EV_NONE) throw std::runtime_error("libelf unusable");
    fd_ = ::open(path.c_str(), O_RDONLY);
    if (fd_ < 0) throw std::runtime_error(path + ": cannot open");
    elf_ = elf_begin(fd_, ELF_C_READ, nullptr);
    if (!elf_ || elf_kind(elf_) != ELF_K_ELF) throw std::runtime_error(path + ": not an ELF file");
  }
  ~ElfFile() {
    // The handle is ended before the descriptor it reads from is closed.
    if (elf_) elf_end(elf_);
    if (fd_ >= 0) ::close(fd_);
  }
  ElfFile(const ElfFile&) = delete;
  ElfFile& operator=(const ElfFile&) = delete;
  Elf* get() const { return elf_; }

 private:
  std::string path_;
  int fd_ = -1;
  Elf* elf_ = nullptr;
};

std::string section_name(Elf* elf, const GElf_Shdr& shdr) {
  size_t names = 0;
  // sh_name is only an offset into the string table whose index is fetched here.
  elf_getshdrstrndx(elf, &names);
  const char* name = elf_strptr(elf, names, shdr.sh_name);
  return name ? name : "";
}

// Visits each symbol of every section of `type` (SHT_SYMTAB or SHT_DYNSYM).
template <typename F>
void for_each_symbol(Elf* elf, GElf_Word type, F visit) {
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    // The entry size is a divisor in the loop below, so a section that gives zero is skipped.
    if (!gelf_getshdr(scn, &shdr) || shdr.sh_type != type || shdr.sh_entsize == 0) continue;
    Elf_Data* data = elf_getdata(scn, nullptr);
    for (size_t i = 0; data && i < shdr.sh_size / shdr.sh_entsize; ++i) {
      GElf_Sym sym;
      if (!gelf_getsym(data, static_cast<int>(i), &sym)) continue;
      // For a symbol table, sh_link holds the index of its string table. Symbols without a name
      // are not visited.
      const char* name = elf_strptr(elf, shdr.sh_link, sym.st_name);
      if (name && *name) visit(std::string(name), sym);
    }
  }
}

// What a tool writes on standard output; its standard error is only shown
// when it fails.
std::string tool_output(const std::vector<std::string>& argv) {
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) {
    std::string command;
    for (const auto& a : argv) command += (command.empty() ? "" : " ") + a;
    throw std::runtime_error("failed: " + command + ": " + r.err);
  }
  return r.out;
}

// Returns the ranges in dump order, repeats included, with the end address exclusive.
std::vector<PcRange> read_fdes(const std::string& path) {
  // e.g. "00000018 0000000000000014 0000001c FDE cie=00000000 pc=0000000000401020..0000000000401046"
  static const std::regex fde(R"(\bFDE\b.*\bpc=([0-9a-f]+)\.\.([0-9a-f]+))");
  std::vector<PcRange> out;
  for (const auto& line : split_lines(tool_output({READELF, "--debug-dump=frames", path}))) {
    // A static file's dump has tens of thousands of lines and std::regex is
    // slow; only a line that holds "FDE" can match.
    if (line.find("FDE") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(line, m, fde))
      out.push_back({std::stoull(m[1], nullptr, 16), std::stoull(m[2], nullptr, 16)});
  }
  return out;
}

std::vector<std::string> read_comment(const std::string& path) {
  // e.g. "  [     0]  GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"
  static const std::regex entry(R"(^\s*\[\s*[0-9a-f]+\]  (.*)$)");
  std::vector<std::string> out;
  // A file without .comment makes readelf complain; it then lists nothing.
  for (const auto& line : split_lines(run_process({READELF, "-p", ".comment", path}).out)) {
    std::smatch m;
    if (std::regex_match(line, m, entry)) out.push_back(m[1]);
  }
  return out;
}

std::vector<std::string> read_needed_versions(const std::string& path) {
  // "  000000: Version: 1  File: libc.so.6  Cnt: 3" then "  0x0010:   Name: GLIBC_2.7  Flags: none  Version: 4"
  static const std::regex file(R"(File: (\S+)\s+Cnt:)");
  static const std::regex name(R"(^\s*0x[0-9a-f]+:\s+Name: (\S+)\s+Flags:)");
  std::vector<std::string> out;
  // The file name carries over to the Name lines below it, so the two sample lines yield
  // "libc.so.6 GLIBC_2.7".
  std::string current;
  for (const auto& line : split_lines(tool_output({READELF, "-V", path}))) {
    std::smatch m;
    if (std::regex_search(line, m, file))
      current = m[1];
    else if (std::regex_search(line, m, name))
      out.push_back(current + " " + m[1].str());
  }
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

ElfView read_elf_view(const std::string& path, const std::optional<std::string>& twin) {
  ElfView view;
  view.path = path;
  view.symbol_path = twin.value_or(path);

  ElfFile file(path);
  Elf* elf = file.get();
  view.elf_class = static_cast<unsigned>(gelf_getclass(elf));
  GElf_Ehdr ehdr;
  if (!gelf_getehdr(elf, &ehdr)) throw std::runtime_error(path + ": no ELF header");
  view.machine = ehdr.e_machine;
  size_t segments = 0;
  elf_getphdrnum(elf, &segments);
  for (size_t i = 0; i < segments; ++i) {
    GElf_Phdr phdr;
    if (gelf_getphdr(elf, static_cast<int>(i), &phdr) && phdr.p_type == PT_INTERP) view.has_interpreter = true;
  }
  for (Elf_Scn* scn = elf_nextscn(elf, nullptr); scn; scn = elf_nextscn(elf, scn)) {
    GElf_Shdr shdr;
    if (!gelf_getshdr(scn, &shdr)) continue;
    // This tells of the file itself, even when a twin supplies the symbols.
    if (shdr.sh_type == SHT_SYMTAB) view.has_symbol_table = true;
    // Only sections that occupy memory at run time are kept, since bytes_at looks them up by
    // address.
    if (!(shdr.sh_flags & SHF_ALLOC)) continue;
    Section s{section_name(elf, shdr), shdr.sh_addr, {}};
    // A NOBITS section, such as .bss, has no bytes in the file. It is still listed, with bytes
    // left empty.
    if (shdr.sh_type != SHT_NOBITS) {
      Elf_Data* data = elf_rawdata(scn, nullptr);
      if (data && data->d_buf) s.bytes.assign(static_cast<const char*>(data->d_buf), data->d_size);
    }
    view.sections.push_back(std::move(s));
  }
  for_each_symbol(elf, SHT_DYNSYM, [&](const std::string& name, const GElf_Sym& sym) {
    // Undefined weak symbols are left out, because the dynamic linker lets them stay unresolved.
    if (sym.st_shndx == SHN_UNDEF && GELF_ST_BIND(sym.st_info) != STB_WEAK) view.undefined_dynamic.push_back(name);
  });

  ElfFile symbols(view.symbol_path);
  for_each_symbol(symbols.get(), SHT_SYMTAB, [&](const std::string& name, const GElf_Sym& sym) {
    SymbolEntry entry{sym.st_value, sym.st_size, static_cast<unsigned>(GELF_ST_TYPE(sym.st_info)),
                      static_cast<unsigned>(GELF_ST_BIND(sym.st_info))};
    // A global wins over a local of the same name.
    auto [it, added] = view.symbols.emplace(name, entry);
    // A later global also replaces an earlier global, while a local or weak symbol never displaces
    // an entry already there.
    if (!added && entry.bind == STB_GLOBAL) it->second = entry;
  });
  return view;
}

FileView read_file_view(const std::string& path, const std::optional<std::string>& twin) {
  FileView view;
  view.raw = read_all(path);
  // sha256sum prints 64 hex digits followed by the file name, which is cut off.
  view.sha256 = tool_output({SHA256SUM, path}).substr(0, 64);
  // Assigns only the ElfView part, so the raw bytes and hash set above survive.
  static_cast<ElfView&>(view) = read_elf_view(path, twin);
  view.fdes = read_fdes(path);
  view.comment = read_comment(path);
  if (view.has_interpreter) view.needed_versions = read_needed_versions(path);
  return view;
}

std::optional<std::string> bytes_at(const ElfView& view, uint64_t address, uint64_t size, std::string* section) {
  for (const auto& s : view.sections) {
    // Subtracting in this order avoids overflow in address + size. For a section at 0x1000 with
    // 0x10 bytes, address 0x100c leaves 4 bytes, so size 4 fits and size 5 does not.
    if (address < s.address || address - s.address > s.bytes.size() || s.bytes.size() - (address - s.address) < size)
      continue;
    // Written only on success; the caller's string is untouched when no section holds the whole
    // range.
    if (section) *section = s.name;
    return s.bytes.substr(address - s.address, size);
  }
  return std::nullopt;
}

std::vector<Instruction> disassemble(const ElfView& view, uint64_t start, uint64_t end) {
  auto hex = [](uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
  };
  // e.g. " 8049289:\tja     8049297 <SwitchStatement+0x17>"
  static const std::regex line_form(R"(^\s*([0-9a-f]+):\t(.*)$)");
  static const std::regex direct(R"(^([0-9a-f]+) <([^>]+)>$)");
  static const std::regex blanks(R"(\s+)");
  // Results are kept in the view by symbol file and range, so objdump runs once for each distinct
  // request on that view.
  auto key = std::make_tuple(view.symbol_path, start, end);
  if (auto known = view.decoded.find(key); known != view.decoded.end()) return known->second;
  std::vector<Instruction> out;
  const std::vector<std::string> command = {OBJDUMP, "-d", "-w", "--no-show-raw-insn", "--start-address=" + hex(start),
                                            "--stop-address=" + hex(end), view.symbol_path};
  for (const auto& line : split_lines(tool_output(command))) {
    std::smatch m;
    // Headings, function labels and blank lines do not have this form and are dropped.
    if (!std::regex_match(line, m, line_form)) continue;
    Instruction insn;
    insn.at = std::stoull(m[1], nullptr, 16);
    std::istringstream text(m[2].str());
    // Prefixes are passed over, so "notrack jmp *%rax" is stored with the mnemonic jmp.
    text >> insn.mnemonic;
    while (insn.mnemonic == "bnd" || insn.mnemonic == "notrack" || insn.mnemonic == "ds") text >> insn.mnemonic;
    std::getline(text >> std::ws, insn.operands);
    insn.operands = std::regex_replace(insn.operands, blanks, " ");
    while (!insn.operands.empty() && insn.operands.back() == ' ') insn.operands.pop_back();
    std::smatch t;
    // Only a plain address with a label sets a target: "8049297 <SwitchStatement+0x17>" gives
    // 0x8049297 and "SwitchStatement+0x17". An indirect operand such as "*%rax" leaves both fields
    // at their defaults.
    if (std::regex_match(insn.operands, t, direct)) {
      insn.target = std::stoull(t[1], nullptr, 16);
      insn.target_label = t[2];
    }
    out.push_back(std::move(insn));
  }
  return view.decoded.emplace(std::move(key), std::move(out)).first->second;
}

}  // namespace sample_test
