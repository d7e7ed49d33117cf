/*
 * Answers what a relocation type is called and how many bytes it writes, from one table per
 * processor. The name and size queries share a lookup that picks the table by processor, since the
 * same number can mean different types on each. Sizes that depend on the file or the symbol are
 * held as markers and resolved when asked for.
 */
#include "relocation.h"

#include <elf.h>

#include <iterator>

namespace groundtruth {

namespace {

struct RelocationType {
  unsigned type;
  const char* name;
  uint64_t size;  // bytes written; kCopy: the symbol's size; kWord: an address
};

// Both markers sit at the top of the 64-bit range, far from the real sizes in the tables, which
// run from 0 to 16.
constexpr uint64_t kCopy = ~uint64_t{0};
constexpr uint64_t kWord = ~uint64_t{1};

constexpr RelocationType kI386[] = {
    {R_386_NONE, "R_386_NONE", 0}, {R_386_32, "R_386_32", 4},          {R_386_PC32, "R_386_PC32", 4},
    {R_386_COPY, "R_386_COPY", kCopy}, {R_386_GLOB_DAT, "R_386_GLOB_DAT", 4}, {R_386_JMP_SLOT, "R_386_JUMP_SLOT", 4},
    {R_386_RELATIVE, "R_386_RELATIVE", 4}, {R_386_16, "R_386_16", 2},  {R_386_PC16, "R_386_PC16", 2},
    {R_386_8, "R_386_8", 1},       {R_386_PC8, "R_386_PC8", 1},         {R_386_TLS_DESC, "R_386_TLS_DESC", 8},
    {R_386_IRELATIVE, "R_386_IRELATIVE", 4},
};

// Types whose width follows the file's address size are marked kWord, because an x32 file uses
// this table with 4-byte addresses. R_X86_64_64 is 8 bytes in either case.
constexpr RelocationType kX86_64[] = {
    {R_X86_64_NONE, "R_X86_64_NONE", 0},         {R_X86_64_64, "R_X86_64_64", 8},
    {R_X86_64_PC32, "R_X86_64_PC32", 4},         {R_X86_64_COPY, "R_X86_64_COPY", kCopy},
    {R_X86_64_GLOB_DAT, "R_X86_64_GLOB_DAT", kWord}, {R_X86_64_JUMP_SLOT, "R_X86_64_JUMP_SLOT", kWord},
    {R_X86_64_RELATIVE, "R_X86_64_RELATIVE", kWord}, {R_X86_64_32, "R_X86_64_32", 4},
    {R_X86_64_32S, "R_X86_64_32S", 4},           {R_X86_64_16, "R_X86_64_16", 2},
    {R_X86_64_PC16, "R_X86_64_PC16", 2},         {R_X86_64_8, "R_X86_64_8", 1},
    {R_X86_64_PC8, "R_X86_64_PC8", 1},           {R_X86_64_DTPOFF32, "R_X86_64_DTPOFF32", 4},
    {R_X86_64_TPOFF32, "R_X86_64_TPOFF32", 4},   {R_X86_64_TLSDESC, "R_X86_64_TLSDESC", 16},
    {R_X86_64_IRELATIVE, "R_X86_64_IRELATIVE", kWord},
};

// Returns nullptr for a type the table does not list; both callers supply their own fallback.
const RelocationType* find(bool x86_64, unsigned type) {
  const RelocationType* begin = x86_64 ? std::begin(kX86_64) : std::begin(kI386);
  const RelocationType* end = x86_64 ? std::end(kX86_64) : std::end(kI386);
  for (const RelocationType* t = begin; t != end; ++t)
    if (t->type == type) return t;
  return nullptr;
}

}  // namespace

std::string relocation_type_name(bool x86_64, unsigned type) {
  const RelocationType* t = find(x86_64, type);
  return t != nullptr ? t->name : "relocation type " + std::to_string(type);
}

// R_X86_64_GLOB_DAT gives 8 with a word size of 8 and 4 with a word size of 4, while R_X86_64_PC32
// gives 4 in both. The symbol's size matters only for a copy relocation.
uint64_t relocation_size(bool x86_64, unsigned type, unsigned word_size, uint64_t symbol_size) {
  const RelocationType* t = find(x86_64, type);
  if (t == nullptr) return word_size;  // the other types write a word
  if (t->size == kCopy) return symbol_size;
  // An x32 file's addresses are 4 bytes.
  return t->size == kWord ? word_size : t->size;
}

bool is_relative_relocation(bool x86_64, unsigned type) {
  return type == (x86_64 ? unsigned{R_X86_64_RELATIVE} : unsigned{R_386_RELATIVE});
}

// The processor must be known: this type is 37 on x86-64 but 42 on i386.
bool is_irelative_relocation(bool x86_64, unsigned type) {
  return type == (x86_64 ? unsigned{R_X86_64_IRELATIVE} : unsigned{R_386_IRELATIVE});
}

}  // namespace groundtruth
