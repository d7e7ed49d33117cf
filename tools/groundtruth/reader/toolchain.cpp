/*
 * Gathers what a file records about the compiler, linker and C library behind it, and works out
 * the compiler from that. read_toolchain walks the sections once and hands each to at most one
 * reader, chosen by name or type, which appends the text it finds to the matching evidence in
 * Toolchain. The read_from texts start out saying that nothing was found and are replaced once a
 * source turns up. program_compiler then needs only the compiler evidence, from which version_in
 * parses the versions.
 */
#include "toolchain.h"

#include "elf_file.h"
#include "libelf_data.h"

#include <gelf.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace groundtruth {

namespace {

// The GNU note type that carries a linker's version string.
constexpr GElf_Word kLinkerVersionNote = 4;
// The C library's banner begins this way wherever it is linked in.
constexpr std::string_view kLibraryBanner = "GNU C Library";

// The view shares the memory that section_bytes refers to and must not outlive it.
std::string_view bytes(const ElfFile& file, const ElfSection& s) {
  auto span = file.section_bytes(s);
  return {reinterpret_cast<const char*>(span.data()), span.size()};
}

// The NUL-separated strings of a section, empty ones dropped.
std::vector<std::string> strings_of(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    size_t end = text.find('\0');
    std::string_view one = text.substr(0, end);
    if (!one.empty()) out.emplace_back(one);
    // The last string may lack its NUL. Leaving here matters because npos + 1 wraps to 0, which
    // would remove nothing and loop forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

void read_comment(const ElfFile& file, const ElfSection& s, Toolchain& tc) {
  for (auto& text : strings_of(bytes(file, s))) {
    // Linkers that identify themselves do so with a "Linker:" line.
    if (text.starts_with("Linker:"))
      tc.linker.recorded.push_back(text);
    else
      tc.compiler.recorded.push_back(text);
  }
}

void read_linker_note(const ElfFile& file, const ElfSection& s, Toolchain& tc) {
  Elf_Data* data = section_data(file, s);
  if (!data || !data->d_buf) return;
  GElf_Nhdr note;
  size_t offset = 0, name_at = 0, desc_at = 0;
  // gelf_getnote returns the offset of the next note, or 0 when there is none or it cannot be
  // read; name_at and desc_at are offsets into the same buffer.
  while ((offset = gelf_getnote(data, offset, &note, &name_at, &desc_at)) > 0) {
    const char* base = static_cast<const char*>(data->d_buf);
    // The name size counts the NUL, so four bytes are compared; testing the size first keeps
    // memcmp within the name.
    if (note.n_type != kLinkerVersionNote || note.n_namesz != 4 || std::memcmp(base + name_at, "GNU", 4) != 0)
      continue;
    std::string_view desc(base + desc_at, note.n_descsz);
    // The descriptor may be padded with NULs, so the text is cut at the first; without one, all
    // n_descsz bytes are kept.
    tc.linker.recorded.emplace_back(desc.substr(0, desc.find('\0')));
    tc.linker.read_from = "the " + s.name + " note";
  }
}

// The versions one section of type SHT_GNU_verneed lists, in the file's order.
void versions_in(const ElfFile& file, const ElfSection& s, std::vector<NeededVersion>& out) {
  Elf_Data* data = section_data(file, s);
  if (!data) return;
  size_t offset = 0;
  // sh_info bounds the walk even if the vn_next chain never reaches its closing 0.
  for (size_t i = 0; i < s.info; ++i) {
    GElf_Verneed need;
    if (!gelf_getverneed(data, offset, &need)) break;
    // A name that cannot be found becomes "?", so the entry still counts as evidence.
    std::string library = file.find_string(s.link, need.vn_file).value_or("?");
    // vn_aux counts from its own verneed entry and vna_next from the current auxiliary one: an
    // entry at 32 with vn_aux 16 has its first at 48, and a vna_next of 16 leads to 64.
    size_t aux_at = offset + need.vn_aux;
    for (size_t j = 0; j < need.vn_cnt; ++j) {
      GElf_Vernaux aux;
      if (!gelf_getvernaux(data, aux_at, &aux)) break;
      out.push_back({library, file.find_string(s.link, aux.vna_name).value_or("?")});
      if (aux.vna_next == 0) break;
      aux_at += aux.vna_next;
    }
    if (need.vn_next == 0) break;
    offset += need.vn_next;
  }
}

// "libc.so.6 GLIBC_2.34" for each version the file needs, in the file's order.
void read_needed_versions(const ElfFile& file, const ElfSection& s, Toolchain& tc) {
  std::vector<NeededVersion> versions;
  versions_in(file, s, versions);
  for (const auto& v : versions) tc.c_library.recorded.push_back(v.library + " " + v.version);
  if (!tc.c_library.recorded.empty())
    tc.c_library.read_from = "symbol versions needed from shared objects (" + s.name +
                             "); the library itself is not in the file";
}

// The banner line of a C library linked into the file, if it carries one.
void read_library_banner(const ElfFile& file, const ElfSection& s, Toolchain& tc) {
  std::string_view text = bytes(file, s);
  size_t at = text.find(kLibraryBanner);
  if (at == std::string_view::npos) return;
  std::string_view line = text.substr(at);
  // The explicit length 2 keeps the NUL in the set of end characters; as a plain C string the
  // literal would end before it and the set would be empty.
  line = line.substr(0, line.find_first_of(std::string_view("\0\n", 2)));
  tc.c_library.recorded.emplace_back(line);
  tc.c_library.read_from = "the C library's version banner in " + s.name;
}

// The version that follows "clang version " ("Debian clang version 14.0.6
// (3~deb12u1)" gives 14.0.6), or that ends "GCC: (Debian 12.2.0-14) 12.2.0".
std::optional<std::string> version_in(std::string_view text, CompilerFamily family) {
  if (family == CompilerFamily::clang) {
    constexpr std::string_view kClang = "clang version ";
    size_t at = text.find(kClang);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(at + kClang.size());
    return std::string(rest.substr(0, rest.find(' ')));
  }
  if (!text.starts_with("GCC: ")) return std::nullopt;
  // The prefix just checked contains a space, so rfind always finds one and the last word is
  // taken.
  return std::string(text.substr(text.rfind(' ') + 1));
}

}  // namespace

std::string to_string(CompilerFamily family) { return family == CompilerFamily::clang ? "clang" : "GCC"; }

// Clang is tried over all the texts before GCC, so a file that records both "GCC: (Debian
// 12.2.0-14) 12.2.0" and "Debian clang version 14.0.6" is given as clang 14.0.6. Versions keep the
// order of first appearance without repeats, and no recognised text gives none.
std::optional<CompilerIdentity> program_compiler(const ToolEvidence& compiler) {
  for (CompilerFamily family : {CompilerFamily::clang, CompilerFamily::gcc}) {
    CompilerIdentity found{family, {}};
    for (const auto& text : compiler.recorded) {
      auto version = version_in(text, family);
      if (version && std::find(found.versions.begin(), found.versions.end(), *version) == found.versions.end())
        found.versions.push_back(*version);
    }
    if (!found.versions.empty()) return found;
  }
  return std::nullopt;
}

Toolchain read_toolchain(const ElfFile& file) {
  Toolchain tc;
  tc.compiler.read_from = "the file has no .comment section";
  tc.linker.read_from = "the file records no assembler or linker version";
  tc.c_library.read_from = "the file holds no C library version string";

  for (const auto& s : file.sections()) {
    // The name is tested before the type, so .comment is never searched for the library banner.
    if (s.name == ".comment") {
      read_comment(file, s, tc);
      tc.compiler.read_from = ".comment";
      if (!tc.linker.recorded.empty()) tc.linker.read_from = ".comment";
    } else if (s.type == SHT_NOTE) {
      read_linker_note(file, s, tc);
    } else if (s.type == SHT_GNU_verneed) {
      read_needed_versions(file, s, tc);
    } else if ((s.flags & SHF_ALLOC) && s.type == SHT_PROGBITS && tc.c_library.recorded.empty()) {
      // Reached only while no C library evidence is recorded, so needed versions or a banner from
      // an earlier section end the search.
      read_library_banner(file, s, tc);
    }
  }
  return tc;
}

}  // namespace groundtruth
