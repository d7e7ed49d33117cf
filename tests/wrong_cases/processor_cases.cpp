// Every way that `processor` must fail: a build for another processor
// class than the deliverables', and files under a deliverable's name, or
// checked as one, that are for another processor or variant.
#include <string>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> processor_cases() {
  return {
      // x32: 32-bit ELF for the x86-64 processor, neither deliverable class.
      {"X32Abi", "processor",
       BuildSetting{.fixture = "x32-dynamic",
                    .build_of = kX86_64Dynamic,
                    .may_also_fail = code_shapes_and({"fixed-base", "linking", "imports", "symbols", "call-frames"})},
       R"line(FAIL processor: ELF32, machine 62: neither 32-bit i386 nor 64-bit x86-64)line"},
      // Files under a deliverable's name, or checked as one, that are another.
      {"I386FileNamedX86_64", "processor", FileEdit{named_as(kDyn32.path, kDyn64)},
       R"line(FAIL processor: 32-bit ELF for i386, full variant; )line"
       R"line(expected x86-64 for sample-x86_64-dynamic (file name))line"},
      {"FullFileCheckedAsReduced", "processor", FileEdit{[](const std::string&) {
         return std::vector<std::string>{kDyn64.path, "--symbols", *kDyn64.twin, "--deliverable", kReduced64.name};
       }},
       R"line(FAIL processor: 64-bit ELF for x86-64, full variant; )line"
       R"line(expected the reduced variant for sample-x86_64-reduced-static (--deliverable))line"},
  };
}

}  // namespace sample_test
