// How the loader maps the file: the code the checks read from .text's
// section bytes, and every other allocated section's (the switch's table in
// .rodata among them), must be what the load segments put at the section's
// addresses, and no relocation may write into the code, or the file runs
// other bytes than the ones judged.
#include <algorithm>
#include <optional>
#include <set>

#include "promises.h"
#include "properties.h"
#include "text.h"

namespace groundtruth {

namespace {

const char* kind_name(SectionKind kind) {
  switch (kind) {
    case SectionKind::progbits: return "SHT_PROGBITS";
    case SectionKind::nobits: return "SHT_NOBITS";
    case SectionKind::other: break;
  }
  return "neither SHT_PROGBITS nor SHT_NOBITS";
}

std::string range(uint64_t start, uint64_t size) { return hex(start) + "-" + hex(start + size); }

// The load segment whose file bytes are mapped at [address, address + size).
const SegmentInfo* mapping_segment(const Facts& f, uint64_t address, uint64_t size) {
  for (const auto& s : f.file().segments) {
    if (s.type == SegmentType::load && address >= s.vaddr && address - s.vaddr <= s.file_size &&
        size <= s.file_size - (address - s.vaddr)) {
      return &s;
    }
  }
  return nullptr;
}

// The file offset the load segment `seg` maps at `section`'s address must be
// where the section header says its bytes are, and its bytes must all lie in
// the segment's file bytes.
void check_own_bytes(const ElfSection& section, const SegmentInfo& seg, std::vector<std::string>& problems) {
  const std::string which = "the load segment at " + hex(seg.vaddr);
  // The segment puts file offset seg.offset + k at address seg.vaddr + k.
  uint64_t delta = section.address - seg.vaddr;
  if (section.offset - seg.offset != delta) {
    problems.push_back(which + " maps file offset " + hex(seg.offset + delta) + " to " + section.name +
                       "'s address " + hex(section.address) + ", but " + section.name +
                       "'s bytes are at file offset " + hex(section.offset));
  }
  if (section.size > seg.file_size || delta > seg.file_size - section.size) {
    problems.push_back(section.name + " at " + range(section.address, section.size) + " runs past the " +
                       hex(seg.file_size) + " file bytes of " + which);
  }
}

// Every allocated section with contents whose address a load segment's file
// bytes cover, .text aside (check_text says more of it): the checks read
// such a section through its header, the running program through the
// segment.
void check_allocated(const Facts& f, std::vector<std::string>& problems) {
  for (const auto& section : f.file().sections) {
    if (!section.alloc || section.kind == SectionKind::nobits || section.size == 0 || section.name == kCodeSection) continue;
    // The segment whose file bytes hold the section's first byte.
    if (const SegmentInfo* seg = mapping_segment(f, section.address, 1)) check_own_bytes(section, *seg, problems);
  }
}

void check_text(const Facts& f, std::vector<std::string>& problems) {
  auto it = std::find_if(f.file().sections.begin(), f.file().sections.end(),
                         [](const ElfSection& s) { return s.name == kCodeSection; });
  if (it == f.file().sections.end()) {
    problems.push_back(std::string("no section ") + kCodeSection);
    return;
  }
  const ElfSection& text = *it;
  if (text.kind != SectionKind::progbits) problems.push_back(text.name + " is " + kind_name(text.kind));
  if (!text.alloc || !text.exec) problems.push_back(text.name + " is not flagged allocated and executable");
  const SegmentInfo* seg = nullptr;
  for (const auto& s : f.file().segments) {
    if (s.type == SegmentType::load && text.address >= s.vaddr && text.address - s.vaddr < s.memory_size) seg = &s;
  }
  if (seg == nullptr) {
    problems.push_back(text.name + " at " + range(text.address, text.size) + " lies in no load segment");
    return;
  }
  if (!seg->exec) problems.push_back("the load segment at " + hex(seg->vaddr) + ", which holds " + text.name + ", is not executable");
  check_own_bytes(text, *seg, problems);
}

// The kernel maps each load segment in turn, a page at a time: a later
// segment whose pages take in an address replaces what an earlier one put
// there, page, bytes and protection alike. Past a segment's file bytes its
// memory is zeros when it has more memory than file bytes; when it has
// not, the rest of its last page shows the file bytes that follow.
constexpr uint64_t kPage = 4096;

struct KernelByte {
  const SegmentInfo* segment = nullptr;  // the last load segment whose pages hold the address
  std::optional<uint64_t> offset;        // the file offset whose byte it shows; none: a zero
};

// Saturating, so that a hostile segment's end does not wrap.
uint64_t end_of(uint64_t start, uint64_t size) { return size > UINT64_MAX - start ? UINT64_MAX : start + size; }
uint64_t page_up(uint64_t a) { return end_of(a, kPage - 1) & ~(kPage - 1); }

std::optional<KernelByte> kernel_byte(const Facts& f, uint64_t address) {
  std::optional<KernelByte> out;
  for (const auto& s : f.file().segments) {
    if (s.type != SegmentType::load || s.memory_size == 0) continue;
    if (address < (s.vaddr & ~(kPage - 1)) || address >= page_up(end_of(s.vaddr, s.memory_size))) continue;
    KernelByte k{&s, std::nullopt};
    const uint64_t file_end = end_of(s.vaddr, s.file_size);
    const bool zeroed = address >= file_end && (s.memory_size > s.file_size || address >= page_up(file_end));
    // The page's offset in the file is the segment's, less its address's
    // offset in its page.
    if (!zeroed && s.offset + address >= s.vaddr) k.offset = s.offset + address - s.vaddr;
    out = k;
  }
  return out;
}

// Whether the byte at `a` of `what` is as the checks judged it: the file
// byte the section holding it gives, on a page that no writable segment
// maps last, an executable one for code. The problem if not.
std::optional<std::string> judged_byte_problem(const Facts& f, const std::string& what, uint64_t a,
                                               const ElfSection* section, bool code, std::set<uint64_t>& pages_named) {
  std::optional<KernelByte> k = kernel_byte(f, a);
  if (!k) return what + " at " + hex(a) + " lies in no load segment: the kernel maps nothing there";
  if (section == nullptr || section->kind == SectionKind::nobits)
    return what + " at " + hex(a) + " lies in no section with contents";
  const std::string by = "the load segment at " + hex(k->segment->vaddr) + ", which the kernel maps there last";
  const uint64_t judged = section->offset + (a - section->address);
  if (k->offset != judged) {
    return "at " + hex(a) + ", in " + what + ", " + by + ", leaves " +
           (k->offset ? "the byte of file offset " + hex(*k->offset) : std::string("a zero")) +
           ", not the byte of file offset " + hex(judged) + " that " + section->name + " holds there";
  }
  // A page's protection is named once, with the first piece found on it.
  const bool writable = k->segment->write;
  if ((!writable && (!code || k->segment->exec)) || !pages_named.insert(a & ~(kPage - 1)).second) return std::nullopt;
  const std::string page = "the page at " + hex(a & ~(kPage - 1)) + ", which holds " + what;
  return page + (writable ? ", is left writable by " : ", is left without execute permission by ") + by;
}

// The bytes [address, address + size) of `what` as the kernel leaves them,
// the first that is not as judged reported. Within a page and a section
// the kernel's offset and the section's move together, but for the zeros
// from where a segment's file bytes end: the first byte of each such run
// and that end are enough.
void check_kernel_pages(const Facts& f, const std::string& what, uint64_t address, uint64_t size, bool code,
                        std::set<uint64_t>& pages_named, std::vector<std::string>& problems) {
  const uint64_t end = end_of(address, size);
  for (uint64_t a = address; a < end;) {
    const ElfSection* section = nullptr;
    for (const auto& s : f.file().sections)
      if (section == nullptr && s.alloc && a >= s.address && a - s.address < s.size) section = &s;
    uint64_t run_end = std::min(end, page_up(end_of(a, 1)));
    if (section != nullptr) run_end = std::min(run_end, end_of(section->address, section->size));
    std::vector<uint64_t> probes = {a};
    for (const auto& s : f.file().segments) {
      const uint64_t file_end = end_of(s.vaddr, s.file_size);
      if (s.type == SegmentType::load && file_end > a && file_end < run_end) probes.push_back(file_end);
    }
    for (uint64_t probe : probes) {
      if (auto problem = judged_byte_problem(f, what, probe, section, code, pages_named)) {
        problems.push_back(*problem);
        return;
      }
    }
    a = run_end;
  }
}

void check_apart(const Facts& f, std::vector<std::string>& problems) {
  std::vector<const SegmentInfo*> loads;
  for (const auto& s : f.file().segments) {
    if (s.type != SegmentType::load) continue;
    loads.push_back(&s);
    // The kernel maps whole pages of the file: a segment whose offset and
    // address lie at other places in their pages cannot be mapped.
    if (s.memory_size != 0 && s.offset % kPage != s.vaddr % kPage) {
      problems.push_back("the load segment at " + hex(s.vaddr) + " maps file offset " + hex(s.offset) +
                         ", at another place in its page than its address: the kernel refuses to map it");
    }
  }
  for (size_t i = 0; i < loads.size(); ++i) {
    for (size_t k = i + 1; k < loads.size(); ++k) {
      const SegmentInfo& a = *loads[i];
      const SegmentInfo& b = *loads[k];
      bool overlap = a.vaddr < b.vaddr + b.memory_size && b.vaddr < a.vaddr + a.memory_size;
      // Two empty segments at one address would still be mapped twice.
      if (overlap || a.vaddr == b.vaddr) {
        problems.push_back("the load segments at " + range(a.vaddr, a.memory_size) + " and " +
                           range(b.vaddr, b.memory_size) + " overlap in memory");
      }
    }
  }
}

// What the loader, or a static file's start-up code, writes: nothing into
// the program's functions or `number`, and no code made writable for it.
void check_relocations(const Facts& f, std::vector<std::string>& problems) {
  if (f.file().text_relocations)
    problems.push_back("DT_TEXTREL: the loader makes the code writable to relocate it");
  for (const auto& r : f.file().relocations) {
    std::string touched = judged_bytes_touched(f, r.at, r.size);
    if (touched.empty()) continue;
    problems.push_back("the " + r.table + " relocation at " + hex(r.at) + " (" +
                       relocation_type_name(f.file().arch == Arch::x86_64, r.type) +
                       (r.symbol.empty() ? "" : " for " + r.symbol) + ") writes " + std::to_string(r.size) +
                       " bytes into " + touched);
  }
  for (auto& fault : loader_faults(f, FaultPart::relocations)) problems.push_back(std::move(fault));
}

}  // namespace

CheckResult check_loadable(const Facts& f) {
  std::vector<std::string> problems;
  check_text(f, problems);
  check_allocated(f, problems);
  check_relocations(f, problems);
  std::set<uint64_t> pages_named;
  for (const auto& fn : f.functions())
    check_kernel_pages(f, fn.label(), fn.start, fn.end - fn.start, true, pages_named, problems);
  if (f.number()) check_kernel_pages(f, "number", f.number()->address, f.number()->size, true, pages_named, problems);
  for (const auto& t : f.jump_tables()) {
    const Function& holder = f.function(t.function);
    uint64_t entries = std::max<uint64_t>(t.targets.size(), 1);
    check_kernel_pages(f, holder.is(SampleFunction::SwitchStatement) ? "the switch's table" : "the jump table of " + holder.label(),
                       t.address, entries * t.entry_size, false, pages_named, problems);
  }
  check_apart(f, problems);
  if (!problems.empty()) return fail(join(problems, "; "));
  size_t loads = std::count_if(f.file().segments.begin(), f.file().segments.end(),
                               [](const SegmentInfo& s) { return s.type == SegmentType::load; });
  return pass(std::string(kCodeSection) + " is SHT_PROGBITS code mapped from its own file bytes by an executable load segment, every "
              "other allocated section from its own; the program's code, " + std::string(f.number() ? "number and " : "") +
              "the switch's table as judged on the pages the kernel leaves, none writable, the code's executable; " +
              std::to_string(loads) + " load segments apart in memory; no relocation writes into them");
}

}  // namespace groundtruth
