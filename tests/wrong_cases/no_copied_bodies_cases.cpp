// Every way that `no-copied-bodies` must fail: builds that inline callees
// into their callers, readings with calls the source does not make, and
// edited files with such calls.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "file_edits.h"
#include "property_tables.h"
#include "reading_faults.h"

namespace sample_test {
namespace {

using groundtruth::Found;
using groundtruth::FoundFunction;
using F = groundtruth::SampleFunction;

// The index of the function's last call of `target`.
size_t last_call_of(const FoundFunction& fn, uint64_t target) {
  for (size_t i = fn.code.size(); i-- > 0;)
    if (fn.code[i].is_call && fn.code[i].target == target) return i;
  throw std::invalid_argument("no such call");
}

// A direct call of `to` in place of plain instructions of `fn`.
void add_call(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn, uint64_t to) {
  overwrite_instructions(image, truth, fn, 5, [&](uint64_t at) {
    const auto rel = static_cast<uint32_t>(to - (at + 5));
    return std::vector<uint8_t>{0xe8, uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)};
  });
}

}  // namespace

std::vector<WrongCase> no_copied_bodies_cases() {
  return {
      // Inlining on copies callees into their callers, which also take the
      // callees' jumps and calls along.
      {"InlinedI386", "no-copied-bodies",
       BuildSetting{.fixture = "inlined-i386-dynamic",
                    .build_of = kI386Dynamic,
                    .may_also_fail = {"tail-calls", "nonret-calls", "exit-calls", "symbols"}},
       R"line(FAIL no-copied-bodies: C library call NonReturnCall1->exit at 2 call sites, the source has 1; )line"
       R"line(C library call NonReturnCall2->exit at 2 call sites, the source has 1; )line"
       R"line(unexpected C library call NonReturnCallTestHard->exit; )line"
       R"line(unexpected C library call TailCallHardCaller->printf; unexpected C library call TailCaller->printf; )line"
       R"line(no call or jump NonReturnCall1->NonReturnCall2; )line"
       R"line(no call or jump NonReturnCallTestHard->NonReturnCall2; )line"
       R"line(no call or jump TailCallHardCallee->TailCallHardCaller; no call or jump TailCaller->TailCallee; )line"
       R"line(unexpected call or jump NonReturnCall1->NonReturnCall1)line"},
      {"InlinedX86_64", "no-copied-bodies",
       BuildSetting{
           .fixture = "inlined-x86_64-dynamic",
           .build_of = kX86_64Dynamic,
           .may_also_fail = {"tail-calls", "nonret-calls", "exit-calls", "symbols"},
           .fails_alone_with =
               R"line(FAIL no-copied-bodies: 12 functions found by call frames, entry code and the code's calls, )line"
               R"line(not the sample's: NonReturnCallTestHard reaches 1 unnamed functions, the sample's 2; )line"
               R"line(no call or jump of a named function names the function at 0x401330; )line"
               R"line(no call or jump of a named function names the function at 0x401360; )line"
               R"line(no call or jump of a named function names the function at 0x4014c0; )line"
               R"line(NonReturnCallTestHard calls exit(0), exit(1), where the sample's calls no exit)line"},
       R"line(FAIL no-copied-bodies: C library call NonReturnCall1->exit at 2 call sites, the source has 1; )line"
       R"line(C library call NonReturnCall2->exit at 2 call sites, the source has 1; )line"
       R"line(unexpected C library call NonReturnCallTestHard->exit; )line"
       R"line(unexpected C library call TailCallHardCaller->printf; unexpected C library call TailCaller->printf; )line"
       R"line(no call or jump NonReturnCall1->NonReturnCall2; )line"
       R"line(call or jump NonReturnCallTestHard->NonReturnCall1 at 1 call sites, the source has 2; )line"
       R"line(no call or jump NonReturnCallTestHard->NonReturnCall2; )line"
       R"line(no call or jump TailCallHardCallee->TailCallHardCaller; no call or jump TailCaller->TailCallee; )line"
       R"line(unexpected call or jump NonReturnCall1->NonReturnCall1)line"},
      // main's call of TailCaller lands four bytes into TailCallee instead.
      {"CallIntoTheMiddleOfAFunction", "no-copied-bodies",
       ReadingFault{kI386Static,
                    [](Found& f) {
                      uint64_t into = function(f, F::TailCallee).start + 4;
                      transfer_to(function(f, F::main), function(f, F::TailCaller).start).target = into;
                    }},
       R"line(FAIL no-copied-bodies: main calls into the middle of TailCallee at 0x8049a74; )line"
       R"line(no call or jump main->TailCaller)line"},
      // An extra call: main calls TailCaller a second time.
      {"MainCallsTailCallerTwice", "no-copied-bodies",
       ReadingFault{kI386Static,
                    [](Found& f) {
                      auto& main = function(f, F::main);
                      size_t first = call_of(main, function(f, F::TailCaller).start);
                      size_t k = first + 1;
                      while (main.code.at(k).is_call || main.code.at(k).is_jump) ++k;
                      groundtruth::Instruction again = replacement(main.code[k], groundtruth::Opcode::other, "call");
                      again.is_call = true;
                      again.target = function(f, F::TailCaller).start;
                      main.code[k] = again;
                    }},
       R"line(FAIL no-copied-bodies: call or jump main->TailCaller at 2 call sites, the source has 1)line"},
      // NonReturnCallTestHard's third call site calls NonReturnCall2: the same
      // callers and callees, other sites.
      {"ThirdSiteCallsTheOtherFunction", "no-copied-bodies",
       ReadingFault{kX86_64Dynamic,
                    [](Found& f) {
                      auto& hard = function(f, F::NonReturnCallTestHard);
                      hard.code.at(last_call_of(hard, function(f, F::NonReturnCall1).start)).target =
                          function(f, F::NonReturnCall2).start;
                    }},
       R"line(FAIL no-copied-bodies: call or jump NonReturnCallTestHard->NonReturnCall1 at 1 call sites, the source has 2; )line"
       R"line(call or jump NonReturnCallTestHard->NonReturnCall2 at 2 call sites, the source has 1)line"},
      // Calls the source does not make, on any path.
      {"SelfCall", "no-copied-bodies",
       FileEdit{wrong(kDyn32,
                      [](ElfImage& i) {
                        groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
                        const groundtruth::Function& fn = function_of(truth, F::NonReturnCall1);
                        add_call(i, truth, fn, fn.start);
                      })},
       R"line(FAIL no-copied-bodies: unexpected call or jump NonReturnCall1->NonReturnCall1)line"},
      // The reduced variant's calls are held to its own source's sites.
      {"ReducedSelfCall", "no-copied-bodies",
       FileEdit{wrong_under_its_name(kReduced64,
                                     [](ElfImage& i) {
                                       groundtruth::Facts truth =
                                           groundtruth::read_facts(kReduced64.path, kReduced64.twin);
                                       const groundtruth::Function& fn = function_of(truth, F::NonReturnCall1);
                                       add_call(i, truth, fn, fn.start);
                                     })},
       R"line(FAIL no-copied-bodies: unexpected call or jump NonReturnCall1->NonReturnCall1)line"},
      {"CallIntoItsOwnMiddle", "no-copied-bodies",
       FileEdit{wrong(kStatic32,
                      [](ElfImage& i) {
                        groundtruth::Facts truth = groundtruth::read_facts(kStatic32.path, kStatic32.twin);
                        const groundtruth::Function& fn = function_of(truth, F::TailCallee);
                        add_call(i, truth, fn, fn.code.at(1).address);
                      })},
       R"line(FAIL no-copied-bodies: TailCallee calls into the middle of TailCallee at 0x8049a71)line"},
      {"IndirectCall", "no-copied-bodies",
       FileEdit{wrong(kDyn32,
                      [](ElfImage& i) {
                        groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
                        put_in_block(i, truth, function_of(truth, F::TailCallee), {0xff, 0xd0});  // call *%eax
                      })},
       R"line(FAIL no-copied-bodies: TailCallee has an indirect call at 0x80494c1)line"},
  };
}

}  // namespace sample_test
