// Every way that `call-frames` must fail: builds with the unwind tables the
// deliverable lacks or without those it has, and readings whose call-frame
// entries cover `number`.
#include <vector>

#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using F = groundtruth::SampleFunction;

}  // namespace

std::vector<WrongCase> call_frames_cases() {
  return {
      // i386 with its default unwind tables; x86-64 without them, whose code's
      // structure then cannot name the functions either.
      {"I386UnwindTables", "call-frames", BuildSetting{.fixture = "unwind-i386-static", .build_of = kI386Static},
       R"line(FAIL call-frames: 12 call-frame entries touch the program's code: 0x8049730-0x8049822, )line"
       R"line(0x8049830-0x8049893, 0x80498a0-0x80498f8, 0x8049900-0x804992b, 0x8049930-0x804995e, )line"
       R"line(0x8049960-0x80499a3, 0x80499b0-0x80499d4, 0x80499e0-0x8049a3d, 0x8049a40-0x8049a64, )line"
       R"line(0x8049a70-0x8049a9e, 0x8049aa0-0x8049ace, 0x8049ad0-0x8049b05)line"},
      {"X86_64WithoutUnwindTables", "call-frames",
       BuildSetting{
           .fixture = "no-unwind-x86_64-dynamic",
           .build_of = kX86_64Dynamic,
           .may_also_fail = {"symbols"},
           .fails_alone_with =
               R"line(FAIL call-frames: 0 functions found by call frames, entry code and the code's calls, )line"
               R"line(not the sample's: no call-frame entry starts at main (0x401150))line"},
       R"line(FAIL call-frames: main has no entry; SwitchStatement has no entry; VariableNumberArgs has no entry; )line"
       R"line(NonReturnCall1 has no entry; NonReturnCall2 has no entry; NonReturnCallTestHard has no entry; )line"
       R"line(NonReturnCallTestEasy has no entry; TailCallHardCallee has no entry; )line"
       R"line(TailCallHardCaller has no entry; TailCallee has no entry; TailCaller has no entry; )line"
       R"line(DataInText has no entry; 0 entries touch the program's code, for 12 functions)line"},
      // DataInText's entry grown over number, and an entry for number alone.
      {"FrameEntryReachesIntoNumber", "call-frames",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      auto& fn = function(f, F::DataInText);
                      for (auto& e : f.frame_entries) {
                        if (e == *fn.fde) e.end = f.number->address + 4;
                      }
                      fn.fde->end = f.number->address + 4;
                      fn.end = fn.fde->end;
                    }},
       R"line(FAIL call-frames: entry 0x4014a0-0x4014e4 covers number)line"},
      {"FrameEntryForNumberAlone", "call-frames",
       ReadingFault{kReduced,
                    [](Found& f) {
                      f.frame_entries.push_back({f.number->address, f.number->address + f.number->size});
                    }},
       R"line(FAIL call-frames: 10 entries touch the program's code, for 9 functions; )line"
       R"line(entry 0x401890-0x4018a4 covers number)line"},
  };
}

}  // namespace sample_test
