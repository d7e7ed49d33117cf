#include "call_frames.h"

#include <dwarf.h>
#include <gelf.h>
#include <elfutils/libdw.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "libelf_data.h"
#include "text.h"

namespace groundtruth {

namespace {

// libdw walks .eh_frame (dwarf_next_cfi) and answers lookups by address
// (dwarf_cfi_addrframe), but it has no public call that returns an FDE's
// range. So the two fields of each FDE that hold its range are read here, in
// the pointer encoding its CIE announces, and every range is then confirmed
// through libdw's own lookup.
class EncodedReader {
 public:
  EncodedReader(const ElfFile& file, const uint8_t* pos, const uint8_t* end, uint64_t address)
      : file_(file), pos_(pos), end_(end), address_(address) {}

  // The low four bits of the encoding choose the width and sign of the stored number, and bits 4
  // to 6 choose what it is relative to. With `apply` false the plain number comes back, which is
  // right for lengths and for fields that are merely stepped over.
  uint64_t read(uint8_t encoding, bool apply) {
    // A pc-relative value counts from the first byte of its own field, so the address is saved
    // before the read moves it on. A field at 0x2000 that holds -0x1000 gives 0x1000.
    uint64_t field_address = address_;
    uint64_t value = 0;
    switch (encoding & 0x0f) {
      case DW_EH_PE_absptr: value = file_.is_64() ? fixed(8, false) : fixed(4, false); break;
      case DW_EH_PE_udata2: value = fixed(2, false); break;
      case DW_EH_PE_udata4: value = fixed(4, false); break;
      case DW_EH_PE_udata8: value = fixed(8, false); break;
      case DW_EH_PE_sdata2: value = fixed(2, true); break;
      case DW_EH_PE_sdata4: value = fixed(4, true); break;
      case DW_EH_PE_sdata8: value = fixed(8, true); break;
      case DW_EH_PE_uleb128: value = leb(false); break;
      case DW_EH_PE_sleb128: value = leb(true); break;
      default: unsupported(encoding);
    }
    if (!apply) return value;
    switch (encoding & 0x70) {
      case DW_EH_PE_absptr: return value;
      case DW_EH_PE_pcrel: return value + field_address;
      default: unsupported(encoding);
    }
  }

  void skip(size_t n) {
    need(n);
    pos_ += n;
    address_ += n;
  }
  uint8_t byte() {
    need(1);
    address_ += 1;
    return *pos_++;
  }

 private:
  [[noreturn]] void unsupported(uint8_t encoding) {
    file_.fail("call-frame entry uses pointer encoding " + std::to_string(encoding) +
               ", which is not read here");
  }
  void need(size_t n) {
    // The cast relies on pos_ not being past end_, which holds because the position moves only
    // after this check.
    if (static_cast<size_t>(end_ - pos_) < n) file_.fail("call-frame entry ends inside a field");
  }
  uint64_t fixed(unsigned size, bool is_signed) {
    need(size);
    uint64_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= static_cast<uint64_t>(pos_[i]) << (8 * i);
    // Copies the sign bit into the upper bytes: the two bytes fe ff give 0xfffe, then
    // 0xfffffffffffffffe, which is -2. Eight-byte values are left out because a shift by 64 is
    // undefined.
    if (is_signed && size < 8 && (v >> (8 * size - 1)) & 1) v |= ~uint64_t{0} << (8 * size);
    pos_ += size;
    address_ += size;
    return v;
  }
  uint64_t leb(bool is_signed) {
    uint64_t v = 0;
    unsigned shift = 0;
    uint8_t b = 0;
    do {
      b = byte();
      // Bits beyond the 64th are dropped, but their bytes are still consumed so that the next
      // field starts in the right place.
      if (shift < 64) v |= static_cast<uint64_t>(b & 0x7f) << shift;
      shift += 7;
    } while (b & 0x80);
    if (is_signed && shift < 64 && (b & 0x40)) v |= ~uint64_t{0} << shift;
    return v;
  }

  const ElfFile& file_;
  const uint8_t* pos_;
  const uint8_t* end_;
  uint64_t address_;
};

// The FDE pointer encoding of a CIE: the 'R' entry of its augmentation.
uint8_t fde_encoding(const ElfFile& file, const Dwarf_CIE& cie) {
  std::string aug = cie.augmentation == nullptr ? "" : cie.augmentation;
  // Without a leading 'z' there is no sized augmentation data to read, and the pointers are plain
  // absolute ones.
  if (aug.empty() || aug[0] != 'z') return DW_EH_PE_absptr;
  const uint8_t* data = cie.augmentation_data;
  EncodedReader r(file, data, data + cie.augmentation_data_size, 0);
  // The letters state the order of the data, so what precedes 'R' has to be stepped over. For
  // "zPLR", 'P' takes an encoding byte and a pointer of that format, 'L' takes one byte, and the
  // next byte is the answer; 'S' and 'B' have no data.
  for (char c : aug.substr(1)) {
    switch (c) {
      case 'R': return r.byte();
      case 'P': r.read(r.byte() & 0x0f, false); break;  // personality pointer
      case 'L': r.byte(); break;
      case 'S':
      case 'B': break;
      default: return DW_EH_PE_absptr;  // unknown: nothing after it can be read
    }
  }
  return DW_EH_PE_absptr;
}

struct CfiHandle {
  Dwarf_CFI* cfi;
  ~CfiHandle() {
    if (cfi != nullptr) dwarf_cfi_end(cfi);
  }
};

// The range of the row of the frame table that holds `address`, per libdw.
std::optional<AddressRange> libdw_row(Dwarf_CFI* cfi, uint64_t address) {
  Dwarf_Frame* frame = nullptr;
  if (dwarf_cfi_addrframe(cfi, address, &frame) != 0) return std::nullopt;
  // libdw allocates the frame and leaves it to the caller to free.
  std::unique_ptr<Dwarf_Frame, decltype(&free)> owned(frame, &free);
  Dwarf_Addr start = 0;
  Dwarf_Addr end = 0;
  bool signal = false;
  if (dwarf_frame_info(frame, &start, &end, &signal) < 0) return std::nullopt;
  return AddressRange{start, end};
}

}  // namespace

CallFrames::CallFrames(const ElfFile& file) {
  const ElfSection* eh = file.section(".eh_frame");
  if (eh == nullptr || eh->type == SHT_NOBITS || eh->size == 0) return;
  Elf_Data* data = section_data(file, *eh);
  if (data == nullptr || data->d_buf == nullptr) file.fail("unreadable .eh_frame");
  const auto* base = static_cast<const uint8_t*>(data->d_buf);
  const unsigned char* ident = file.header().e_ident;

  std::map<Dwarf_Off, uint8_t> cie_encodings;
  Dwarf_Off offset = 0;
  while (true) {
    Dwarf_Off next = 0;
    Dwarf_CFI_Entry entry;
    int rc = dwarf_next_cfi(ident, data, true, offset, &next, &entry);
    if (rc == 1) break;
    if (rc != 0) file.fail("bad .eh_frame entry at offset " + hex(offset) + ": " + dwarf_errmsg(-1));
    // The walk must move forward, or a length that wraps would repeat it for ever.
    if (next <= offset) file.fail(".eh_frame entry at offset " + hex(offset) + " leads back to itself");
    if (dwarf_cfi_cie_p(&entry)) {
      cie_encodings[offset] = fde_encoding(file, entry.cie);
    } else {
      auto cie = cie_encodings.find(entry.fde.CIE_pointer);
      if (cie == cie_encodings.end()) file.fail("call-frame entry at offset " + hex(offset) + " has no CIE");
      uint64_t field = eh->address + static_cast<uint64_t>(entry.fde.start - base);
      EncodedReader r(file, entry.fde.start, entry.fde.end, field);
      uint64_t start = r.read(cie->second, true);
      uint64_t length = r.read(cie->second & 0x0f, false);
      uint64_t top = file.is_64() ? ~uint64_t{0} : uint64_t{0xffffffff};
      if (start > top || length > top - start) {
        file.fail("call-frame entry at offset " + hex(offset) + " (start " + hex(start) +
                  ", length " + std::to_string(length) + ") runs past the end of the address space");
      }
      // Entries of code the linker dropped keep a start of 0; they cover nothing.
      if (length != 0 && start != 0) entries_.push_back({start, start + length});
    }
    offset = next;
  }
  std::sort(entries_.begin(), entries_.end(),
            [](const AddressRange& a, const AddressRange& b) { return a.start < b.start; });

  // An unwinder looks one entry up for an address: two that share an
  // address leave it to the lookup which of them holds there.
  for (size_t i = 1; i < entries_.size(); ++i) {
    const AddressRange& a = entries_[i - 1];
    const AddressRange& b = entries_[i];
    if (b.start < a.end) {
      file.fail("call-frame entries [" + hex(a.start) + ", " + hex(a.end) + ") and [" + hex(b.start) + ", " +
                hex(b.end) + ") of .eh_frame overlap: an unwinder finds either one at the addresses they share");
    }
  }

  CfiHandle handle{dwarf_getcfi_elf(file.libelf_handle())};
  if (handle.cfi == nullptr) {
    if (!entries_.empty())
      file.fail(".eh_frame holds call-frame entries, but not as a table an unwinder can look addresses up in");
    return;
  }
  // An unwinder finds an address's entry through .eh_frame_hdr's search
  // table, where there is one, as libdw does: each entry must be the one
  // found at its first and last address.
  auto found = [](const std::optional<AddressRange>& row) {
    return row ? "[" + hex(row->start) + ", " + hex(row->end) + ")" : std::string("none");
  };
  for (const auto& e : entries_) {
    auto first = libdw_row(handle.cfi, e.start);
    auto last = libdw_row(handle.cfi, e.end - 1);
    bool first_ok = first && first->start == e.start;
    if (!first_ok || !last || last->end != e.end) {
      const uint64_t at = first_ok ? e.end - 1 : e.start;
      file.fail("call-frame entry [" + hex(e.start) + ", " + hex(e.end) + ") of .eh_frame is not the one an " +
                "unwinder's lookup (through .eh_frame_hdr's search table, where there is one) finds at " + hex(at) +
                ": it finds " + found(first_ok ? last : first));
    }
  }
}

// Ranges are half-open, so an entry's end address is not covered by it. Should ranges overlap, the
// one that comes first in start order is returned.
std::optional<AddressRange> CallFrames::covering(uint64_t address) const {
  for (const auto& e : entries_) {
    if (address >= e.start && address < e.end) return e;
  }
  return std::nullopt;
}

}  // namespace groundtruth
