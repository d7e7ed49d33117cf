// Every way that `compiler` must fail: a file whose .comment names no
// compiler of the program's code, or more than one clang. (A file of the
// other family than the tool's build passes: it is read as what it is.)
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"

namespace sample_test {
namespace {

// .comment holding `text` alone, moved to unloaded bytes where it does not fit.
void write_long_comment(ElfImage& image, const std::string& text) {
  const ElfField offset = SAMPLE_ELF_FIELD(Shdr, sh_offset), size = SAMPLE_ELF_FIELD(Shdr, sh_size);
  uint64_t at = unloaded_room(image, text.size() + 1);
  for (uint64_t i = 0; i <= text.size(); ++i)
    image.set_byte(at + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  image.set_section(".comment", offset, at);
  image.set_section(".comment", size, text.size() + 1);
}

void write_comment(ElfImage& image, const std::string& text) {
  const GElf_Shdr comment = image.section(".comment");
  if (text.size() + 1 > comment.sh_size) throw std::runtime_error(".comment is too small for " + text);
  for (uint64_t i = 0; i < comment.sh_size; ++i)
    image.set_byte(comment.sh_offset + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

std::vector<WrongCase> compiler_cases() {
  return {
      {"CommentNamesTwoClangs", "compiler",
       FileEdit{wrong(
           kDyn32, [](ElfImage& i) { write_long_comment(i, std::string("clang version 16\0clang version 14", 33)); })},
       R"line(FAIL compiler: clang 16, 14 in .comment: more than one clang compiled the program)line"},
      {"CommentNamesNoCompiler", "compiler",
       FileEdit{wrong(kStatic32, [](ElfImage& i) { write_comment(i, "Linker: LLD 14.0.6"); })},
       R"line(FAIL compiler: neither GCC nor clang named (.comment))line"},
  };
}

}  // namespace sample_test
