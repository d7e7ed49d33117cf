// How the loader maps the file: the code the checks read from .text's
// section bytes, and every other allocated section's (the switch's table in
// .rodata among them), must be what the load segments put at the section's
// addresses, and no relocation may write into the code, or the file runs
// other bytes than the ones judged.
#include <elf.h>

#include <algorithm>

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
void check_own_bytes(const SectionInfo& section, const SegmentInfo& seg, std::vector<std::string>& problems) {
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
    if (!section.alloc || section.kind == SectionKind::nobits || section.size == 0 || section.name == ".text") continue;
    // The segment whose file bytes hold the section's first byte.
    if (const SegmentInfo* seg = mapping_segment(f, section.address, 1)) check_own_bytes(section, *seg, problems);
  }
}

void check_text(const Facts& f, std::vector<std::string>& problems) {
  auto it = std::find_if(f.file().sections.begin(), f.file().sections.end(),
                         [](const SectionInfo& s) { return s.name == ".text"; });
  if (it == f.file().sections.end()) {
    problems.push_back("no section .text");
    return;
  }
  const SectionInfo& text = *it;
  if (text.kind != SectionKind::progbits) problems.push_back(std::string(".text is ") + kind_name(text.kind));
  if (!text.alloc || !text.exec) problems.push_back(".text is not flagged allocated and executable");
  const SegmentInfo* seg = nullptr;
  for (const auto& s : f.file().segments) {
    if (s.type == SegmentType::load && text.address >= s.vaddr && text.address - s.vaddr < s.memory_size) seg = &s;
  }
  if (seg == nullptr) {
    problems.push_back(".text at " + range(text.address, text.size) + " lies in no load segment");
    return;
  }
  if (!seg->exec) problems.push_back("the load segment at " + hex(seg->vaddr) + ", which holds .text, is not executable");
  check_own_bytes(text, *seg, problems);
}

void check_mapped(const Facts& f, const std::string& what, uint64_t address, uint64_t size, bool need_exec,
                  std::vector<std::string>& problems) {
  const SegmentInfo* seg = mapping_segment(f, address, size);
  if (seg == nullptr) {
    problems.push_back(what + " at " + range(address, size) + " lies in no load segment's file bytes");
  } else if (need_exec && !seg->exec) {
    problems.push_back(what + " at " + hex(address) + " lies in the load segment at " + hex(seg->vaddr) +
                       ", which is not executable");
  }
}

void check_apart(const Facts& f, std::vector<std::string>& problems) {
  std::vector<const SegmentInfo*> loads;
  for (const auto& s : f.file().segments) {
    if (s.type == SegmentType::load) loads.push_back(&s);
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
    std::string touched = program_code_touched(f, r.at, r.size);
    if (touched.empty()) continue;
    problems.push_back("the " + r.table + " relocation at " + hex(r.at) + " (" +
                       relocation_type_name(f.file().machine == EM_X86_64, r.type) +
                       (r.symbol.empty() ? "" : " for " + r.symbol) + ") writes " + std::to_string(r.size) +
                       " bytes into " + touched);
  }
  for (auto& fault : loader_faults(f, LoaderPart::relocations)) problems.push_back(std::move(fault));
}

}  // namespace

CheckResult check_loadable(const Facts& f) {
  std::vector<std::string> problems;
  check_text(f, problems);
  check_allocated(f, problems);
  check_relocations(f, problems);
  if (f.number()) check_mapped(f, "number", f.number()->address, f.number()->size, true, problems);
  for (const auto& t : f.jump_tables()) {
    if (!f.named() || f.function(t.function).is(SampleFunction::SwitchStatement)) {
      uint64_t entries = std::max<uint64_t>(t.targets.size(), 1);
      check_mapped(f, "the switch's table", t.address, entries * t.entry_size, false, problems);
    }
  }
  check_apart(f, problems);
  if (!problems.empty()) return fail(join(problems, "; "));
  size_t loads = std::count_if(f.file().segments.begin(), f.file().segments.end(),
                               [](const SegmentInfo& s) { return s.type == SegmentType::load; });
  return pass(".text is SHT_PROGBITS code mapped from its own file bytes by an executable load segment, every "
              "other allocated section from its own; " +
              std::string(f.number() ? "number and " : "") + "the switch's table mapped; " + std::to_string(loads) +
              " load segments apart in memory; no relocation writes into the program's code");
}

}  // namespace groundtruth
