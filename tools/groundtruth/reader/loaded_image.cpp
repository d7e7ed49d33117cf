#include "loaded_image.h"

#include <elf.h>

#include <algorithm>

#include "elf_file.h"
#include "text.h"

namespace groundtruth {

// `size` must be at most 8 to keep the shift in range; bytes missing from a short span count as
// zero. Bytes 34 12 with size 2 give 0x1234 little-endian and 0x3412 big-endian.
uint64_t word_in(std::span<const uint8_t> bytes, unsigned size, bool little_endian) {
  uint64_t v = 0;
  for (unsigned i = 0; i < size && i < bytes.size(); ++i) {
    unsigned shift = 8 * (little_endian ? i : size - 1 - i);
    v |= static_cast<uint64_t>(bytes[i]) << shift;
  }
  return v;
}

bool LoadedImage::is_64() const { return file_.is_64(); }

void LoadedImage::fault(FaultPart part, std::string text) const {
  faults_->push_back({file_.path(), part, std::move(text)});
}

bool LoadedImage::x86_64() const { return file_.header().e_machine == EM_X86_64; }

std::optional<std::span<const uint8_t>> LoadedImage::bytes(uint64_t address, uint64_t size, FaultPart part,
                                                           const std::string& what) const {
  auto at = file_.loaded_at(address);
  if (!at || size > at->room) {
    fault(part, what + " (" + std::to_string(size) + " bytes at " + hex(address) +
                    ") is not in the file bytes of a load segment");
    return std::nullopt;
  }
  return file_.bytes(at->offset, size, what);
}

std::optional<uint64_t> LoadedImage::word(uint64_t address, unsigned size, FaultPart part,
                                          const std::string& what) const {
  auto b = bytes(address, size, part, what);
  if (!b) return std::nullopt;
  return word_in(*b, size, file_.header().e_ident[EI_DATA] == ELFDATA2LSB);
}

std::optional<std::string> LoadedImage::string(uint64_t address, FaultPart part, const std::string& what) const {
  auto at = file_.loaded_at(address);
  if (!at) {
    fault(part, what + " at " + hex(address) + " is not in the file bytes of a load segment");
    return std::nullopt;
  }
  auto b = file_.bytes(at->offset, std::min(at->room, kMaxStringBytes), what);
  auto nul = std::find(b.begin(), b.end(), uint8_t{0});
  if (nul == b.end()) {
    fault(part, what + " at " + hex(address) + " has no NUL within " + std::to_string(b.size()) + " bytes");
    return std::nullopt;
  }
  return std::string(b.begin(), nul);
}

}  // namespace groundtruth
