/*
 * Supplies the lookups and phrases the property checks share, each computed from a Facts object
 * that is read and not changed. In the lists of faults and in the text on touched bytes, empty
 * means there is nothing to report, so callers can test for emptiness before adding a problem.
 */
#include "check_result.h"

#include "promises.h"

namespace groundtruth {

CheckResult names_unknown(const Facts& f) {
  return fail(std::to_string(f.functions().size()) + " functions found by " + to_string(f.located_by()) +
              ", not the sample's: " +
              (f.naming_problems().empty() ? std::string("none named") : join(texts_of(f.naming_problems()), "; ")));
}

const ElfSection* active_text(const Facts& f) {
  for (const auto& s : f.file().sections) {
    // The first section of this name decides: if it is not allocated code, the result is null
    // whatever sections follow.
    if (s.name == kCodeSection) return s.is_progbits_code() && s.alloc ? &s : nullptr;
  }
  return nullptr;
}

std::vector<std::string> loader_faults(const Facts& f, FaultPart part) {
  std::vector<std::string> out;
  for (const auto& fault : f.file().loader_faults)
    if (fault.part == part) out.push_back(fault.text);
  return out;
}

std::string judged_bytes_touched(const Facts& f, uint64_t address, uint64_t size) {
  std::vector<std::string> touched;
  // Without saturation a huge size would wrap to a small end and overlap nothing. Address 0x1000
  // with size 0x10 gives 0x1010, so a function starting at 0x1010 is not touched.
  const uint64_t last = size > UINT64_MAX - address ? UINT64_MAX : address + size;  // one past, saturated
  auto overlaps = [&](uint64_t start, uint64_t end) { return address < end && start < last; };
  for (const auto& fn : f.functions())
    if (overlaps(fn.start, fn.end)) touched.push_back(fn.label());
  if (f.number() && overlaps(f.number()->address, f.number()->end())) touched.push_back("number");
  for (const auto& t : f.jump_tables()) {
    if (!overlaps(t.address, t.address + t.targets.size() * t.entry_size)) continue;
    const Function& holder = f.function(t.function);
    touched.push_back(holder.is(SampleFunction::SwitchStatement) ? "the switch's table"
                                                                  : "the jump table of " + holder.label());
  }
  std::string out;
  for (size_t i = 0; i < touched.size(); ++i) out += (i == 0 ? "" : i + 1 == touched.size() ? " and " : ", ") + touched[i];
  return out;
}

}  // namespace groundtruth
