#include "plt.h"

#include <elf.h>

#include "dynamic_tables.h"
#include "file_structure.h"
#include "loaded_image.h"

namespace groundtruth {

std::map<uint64_t, std::string> plt_entries(const ElfFile& file, const Decoder& decoder) {
  std::map<uint64_t, std::string> out;
  std::map<uint64_t, std::string> slots;
  // The slots as the loader relocates them; a static file's from its
  // sections. What the loader's reading finds wrong, the structure reports.
  std::vector<Fault> reported_elsewhere;
  DynamicTables tables = read_dynamic_tables(LoadedImage(file, reported_elsewhere));
  std::optional<uint64_t> got;
  if (tables.present) {
    got = tables.value(DT_PLTGOT);
    for (const auto& r : tables.relocations) slots[r.at] = r.symbol;
  } else {
    for (const char* rel : {".rela.plt", ".rel.plt"}) {
      for (const auto& r : file.relocations(rel)) slots[r.offset] = r.symbol;
    }
  }
  if (slots.empty()) return out;
  for (const auto& s : file.sections()) {
    if (s.name.rfind(".plt", 0) != 0 || !holds_code(&s)) continue;
    if (s.size > kMaxDecodedBytes) {
      file.fail("section " + s.name + " has " + std::to_string(s.size) + " bytes, more than the " +
                std::to_string(kMaxDecodedBytes) + " decoded in one piece");
    }
    for (const auto& in : decoder.decode(file.section_bytes(s), s.address)) {
      std::optional<uint64_t> slot = plt_jump_slot(in, got, file.is_64());
      if (!slot) continue;
      auto it = slots.find(*slot);
      if (it == slots.end()) continue;
      // Entries are 16 bytes; a call goes to the entry's first byte.
      uint64_t entry = s.address + ((in.address - s.address) & ~uint64_t{15});
      out[entry] = it->second;
      out[in.address] = it->second;
    }
  }
  return out;
}

std::optional<uint64_t> plt_jump_slot(const Instruction& in, std::optional<uint64_t> got, bool is_64) {
  if (in.op != Opcode::jmp || !in.is_indirect || in.ops.empty()) return std::nullopt;
  const Operand& m = in.ops[0];
  if (m.kind != Operand::Kind::mem || m.index != Reg::none) return std::nullopt;
  std::optional<uint64_t> base = m.base == Reg::none ? std::optional<uint64_t>(0)
                                 : m.base == Reg::ip ? std::optional<uint64_t>(in.next())
                                 : m.base == Reg::bx && !is_64 ? got
                                                               : std::nullopt;
  if (!base) return std::nullopt;
  return address_of(static_cast<int64_t>(*base) + m.disp, is_64);
}

}  // namespace groundtruth
