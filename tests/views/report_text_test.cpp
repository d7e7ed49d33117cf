// The whole text of the check report and of the manifest for small made-up
// facts, compared line by line with the expected text, so that any change
// to what the tool prints is seen here.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check_table.h"
#include "decoder.h"
#include "manifest.h"
#include "program.h"
#include "synthetic_facts.h"
#include "tool_version.h"

namespace groundtruth {
namespace {

// Renders a report or a manifest and compares it with a literal, one line at a time. The report
// tests start from program_that_calls_nothing, whose Found goes through build_facts and check_all,
// and format_line turns each result into text; the manifest test gives synthetic_facts() to
// manifest_text. Both whole-text tests end in expect_same_lines, which splits the two sides with
// lines_of. A newline at the very end adds no line there, and empty text gives none. Parts that
// depend on the build, such as the compiler family and the tool version, are spliced into the
// expected text.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Walks to the end of the longer text, so a missing or surplus line is reported against "<no
// line>" instead of being passed over. With two lines printed and three expected, the third is
// compared as "<no line>" with the expected one. EXPECT_EQ does not stop the loop, so one run
// shows all the differences. A line inserted early shifts those after it, which makes the first
// difference reported the one to read.
void expect_same_lines(const std::string& actual, const std::string& expected) {
  auto got = lines_of(actual);
  auto want = lines_of(expected);
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    EXPECT_EQ(i < got.size() ? got[i] : "<no line>", i < want.size() ? want[i] : "<no line>") << "line " << i + 1;
  }
}

// Every function of the full variant, 16 bytes apart, each the i386 frame
// set-up and release around a return, with fill after it; `number` after
// the last; nothing calls anything.
Found program_that_calls_nothing() {
  Found f;
  // This is no deliverable's name, and the report's first line says so: the file is then checked
  // as what its own fields say it is, here a 32-bit i386 file of the full variant.
  f.file.path = "sample-made-up";
  f.file.elf_class = 32;
  f.file.type = FileType::executable;
  f.file.arch = Arch::i386;
  f.file.linking = Linking::dynamic_linked;
  f.file.interpreter = "/lib/ld-linux.so.2";
  f.file.needed = {"libc.so.6"};
  // The imports line is made from these three lists. Weak imports are kept apart from the others
  // and printed after them, and of the two versions the report names only the higher, GLIBC_2.7,
  // which is also the latest one allowed.
  f.file.imports = {"__isoc99_scanf", "__libc_start_main", "exit", "printf"};
  f.file.weak_imports = {"__gmon_start__"};
  f.file.needed_versions = {{"libc.so.6", "GLIBC_2.0"}, {"libc.so.6", "GLIBC_2.7"}};
  // Lets the symbols line say that the entry code hands main to __libc_start_main. The first two
  // addresses lie below 0x8049000, where .text begins, so they fall in none of the functions laid
  // out below.
  f.file.entry_call = EntryCall{0x8048ff0, 0x8048fe0, 0x804a00c, {"__libc_start_main"}, "the DT_JMPREL relocation"};
  f.file.has_symbol_table = true;
  f.file.toolchain.compiler = {{example_compiler_comment()}, ".comment"};
  // The addresses and file offsets here must agree with the segments below. The .text section is
  // at 0x8049000 with offset 0x1000, and so is the second load segment, the executable one, which
  // is how the loadable check finds the code mapped from its own file bytes. Moving one without
  // the other would change that line of the report.
  f.file.sections = {{".text", 0x8049000, 0x1000, true, false, true, SectionKind::progbits, 0x1000},
                     {".rodata", 0x804a000, 0x100, true, false, false, SectionKind::progbits, 0x2000}};
  f.file.segments = {{SegmentType::load, 0x8048000, false, false, 0, 0x1000, 0x1000},
                     {SegmentType::load, 0x8049000, true, false, 0x1000, 0x1000, 0x1000}};
  // The report's symbols line lists the five .cpp names in this order and leaves out crt1.o, which
  // is not one of the program's own sources.
  f.file.file_symbols = {"crt1.o", "test.cpp", "indirect.cpp", "nonret.cpp", "tailcalls.cpp", "data.cpp"};
  f.located_by = LocatedBy::symbol_table;
  // The first four instructions take 1, 2, 1 and 1 bytes, so the function is five bytes long and
  // its return stands four bytes after its start. The last three bytes are fill and belong to no
  // function.
  const uint8_t body[] = {0x55, 0x89, 0xe5, 0x5d, 0xc3, 0x8d, 0x76, 0x00};  // push; mov; pop; ret; lea (fill)
  Decoder decoder(Arch::i386);
  // ELF keeps section index 0 for undefined symbols, so .text, the first section listed above, has
  // index 1.
  const uint16_t text_section = 1;
  uint64_t at = 0x8049000;
  // Captures `at` by reference, so a symbol gets whatever address `at` holds when the lambda is
  // called. Inside the loop the call must therefore come before `at` moves on, and the call for
  // number must come after the loop.
  auto symbol = [&](const std::string& name, uint64_t size, SymbolType type) {
    ProgramSymbol s;
    s.symbol = {name, at, size, type, SymbolBinding::global, text_section, false};
    s.section = ".text";
    return s;
  };
  // The argument false asks for the full variant, which has 12 functions. The last starts at
  // 0x8049000 + 11 * 16 = 0x80490b0 and ends five bytes later at 0x80490b5, the upper end of the
  // range in the report's layout line. The order of this list is the link order that the same line
  // speaks of.
  for (SampleFunction name : variant_functions(false)) {
    auto code = decoder.decode(body, at);
    // The bytes are decoded anew in each round because the instructions carry absolute addresses.
    // Five come back, and only the first four are kept as the function's code: with the fill
    // instruction included, the code would run past the end given here.
    f.functions.push_back({name, at, at + 5, std::nullopt, {code.begin(), code.begin() + 4}});
    f.program_symbols.push_back(symbol(name_of(name), 5, SymbolType::function));
    Gap g;
    // The gap covers the 11 bytes from the return to the next 16-byte boundary. Setting fill_end
    // equal to end declares the whole gap to be fill, although only three of its bytes exist in
    // the array above; the layout line's "only no-operation fill" rests on this.
    g.start = at + 5;
    g.end = g.fill_end = at + 16;
    f.gaps.push_back(g);
    at += 16;
  }
  f.gaps.back().end = f.gaps.back().fill_end = at;
  // After 12 steps of 16 bytes `at` is 0x80490c0, directly behind the last gap. The size must
  // match the values, five of four bytes each, and also the size given to the symbol below, which
  // the report prints as a 20-byte object.
  f.number = NumberTable{at, 20, {4657, 43937, 17161, 26795, 35103}};
  f.program_symbols.push_back(symbol("number", 20, SymbolType::object));
  return f;
}

// Checks of the file's form pass, while those that look for a call, a jump, a table or a
// conditional move fail, since the functions hold only a frame and a return. The targets check
// passes with a count of 0, because it judges only the targets that exist. The addresses follow
// from the layout: NonReturnCall1 is the fourth function, at 0x8049030, so its return is at
// 0x8049034.
TEST(CheckReport, ReadsAsExpected) {
  std::string report;
  for (const auto& line : check_all(build_facts(program_that_calls_nothing()))) report += format_line(line) + "\n";
  // The family name is spliced in twice, once for what the file records and once for what the
  // build recorded. The 1.2.3 can stay literal, as it comes from the example comment, but the
  // build's own version has to be asked for.
  const std::string compiler = to_string(build_compiler().family);
  expect_same_lines(report, R"(ok   processor: 32-bit ELF for i386, full variant; not a deliverable name: checked as what it is
ok   compiler: )" + compiler + " 1.2.3 in .comment; the build recorded " + compiler + " " + build_compiler().version +
                                R"('s settings
ok   fixed-base: ET_EXEC, first LOAD segment at 0x8048000
ok   loadable: .text is SHT_PROGBITS code mapped from its own file bytes by an executable load segment, every other allocated section from its own; the program's code, number and the switch's table as judged on the pages the kernel leaves, none writable, the code's executable; 2 load segments apart in memory; no relocation writes into them
ok   linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6
ok   imports: imports __isoc99_scanf, __libc_start_main, exit, printf; weak __gmon_start__; highest version needed GLIBC_2.7
ok   symbols: 12 functions global in .text under their names, number a 20-byte global object in .text, file symbols test.cpp indirect.cpp nonret.cpp tailcalls.cpp data.cpp; the entry code hands main to __libc_start_main, no start-up or exit entry in the program
ok   no-debug: no debugging sections
ok   call-frames: no call-frame entry for any program function
ok   layout: 12 functions together in link order at 0x8049000-0x80490b5, each on 16 bytes and ending at its last instruction, gaps only no-operation fill
FAIL number: DataInText does not read number through its absolute address
FAIL switch: 0 indirect jumps through a table in SwitchStatement, expected one
ok   targets: 0 branch, jump, call and table targets of the program's code, each the start of one of its instructions or of a C library entry or function
FAIL tail-calls: TailCallHardCallee->TailCallHardCaller is not a jump; TailCallHardCaller->TailCallHardCallee is not a jump; TailCaller->TailCallee is not a jump; TailCaller->TailCallee has no call; main->DataInText is no call
FAIL nonret-calls: NonReturnCall1 returns at 0x8049034 on a path that calls neither exit nor a function that never returns; NonReturnCall2 returns at 0x8049044 on a path that calls neither exit nor a function that never returns; NonReturnCallTestHard returns at 0x8049054 on a path that calls neither exit nor a function that never returns; NonReturnCallTestEasy returns at 0x8049064 on a path that calls neither exit nor a function that never returns; main does not call NonReturnCallTestEasy; main does not call NonReturnCallTestHard
FAIL exit-calls: NonReturnCallTestEasy calls exit 0 times
FAIL switch-arguments: main calls SwitchStatement 0 times
FAIL no-copied-bodies: no C library call NonReturnCall1->exit; no C library call NonReturnCall2->exit; no C library call NonReturnCallTestEasy->exit; no C library call TailCallHardCallee->printf; no C library call TailCallee->printf; no C library call VariableNumberArgs->printf; no C library call main->__isoc99_scanf; no call or jump NonReturnCall1->NonReturnCall2; no call or jump NonReturnCall2->NonReturnCall1; no call or jump NonReturnCallTestHard->NonReturnCall1; no call or jump NonReturnCallTestHard->NonReturnCall2; no call or jump TailCallHardCallee->TailCallHardCaller; no call or jump TailCallHardCaller->TailCallHardCallee; no call or jump TailCaller->TailCallee; no call or jump main->DataInText; no call or jump main->NonReturnCallTestEasy; no call or jump main->NonReturnCallTestHard; no call or jump main->SwitchStatement; no call or jump main->TailCallHardCaller; no call or jump main->TailCaller; no call or jump main->VariableNumberArgs
FAIL cmov: no conditional move in the program's code
)");
}

// The dynamic deliverables load on every C library from 2.7 on: a version
// they need from a later release, or one that is no release, fails.
TEST(CheckReport, ImportsNeedNothingAfterTheOldestLibrary) {
  // Each case pairs a list of needed versions with the one line expected for it. An empty list
  // passes with "none" as the highest. GLIBC_2.34 stands before GLIBC_2.7, so the highest cannot
  // simply be the last one listed. GLIBC_2.10 must be compared by number: as text it would sort
  // before GLIBC_2.7 and pass. GLIBC_PRIVATE has no number, so it fails without counting as the
  // highest.
  struct Case {
    std::vector<NeededVersion> versions;
    const char* line;
  } cases[] = {
      {{}, "ok   imports: imports __isoc99_scanf, __libc_start_main, exit, printf; weak __gmon_start__; "
           "highest version needed none"},
      {{{"libc.so.6", "GLIBC_2.34"}, {"libc.so.6", "GLIBC_2.7"}},
       "FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; weak __gmon_start__; "
       "highest version needed GLIBC_2.34; needs GLIBC_2.34, later than GLIBC_2.7"},
      {{{"libc.so.6", "GLIBC_2.10"}},
       "FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; weak __gmon_start__; "
       "highest version needed GLIBC_2.10; needs GLIBC_2.10, later than GLIBC_2.7"},
      {{{"libc.so.6", "GLIBC_PRIVATE"}},
       "FAIL imports: imports __isoc99_scanf, __libc_start_main, exit, printf; weak __gmon_start__; "
       "highest version needed none; needs GLIBC_PRIVATE, later than GLIBC_2.7"},
  };
  for (const auto& c : cases) {
    // Built afresh for each case, so nothing but the versions differs from the program of the test
    // above.
    Found f = program_that_calls_nothing();
    f.file.needed_versions = c.versions;
    // Collects the matching lines in a list rather than stopping at the first, so the comparison
    // with a list of one also fails when the imports line is absent or printed twice.
    std::vector<std::string> imports;
    for (const auto& line : check_all(build_facts(f))) {
      if (line.property == "imports") imports.push_back(format_line(line));
    }
    EXPECT_EQ(imports, std::vector<std::string>{c.line});
  }
}

// Comparing text pins what a comparison of parsed values cannot see: key order, indentation and
// the way numbers are written. The last section also shows cases that the parsed tests do not:
// exit and _exit share one entry with two names, library functions are marked as not the
// program's, and _start has no size, so its start and end are both 12312.
TEST(Manifest, ReadsAsExpected) {
  // The raw strings need the delimiter json because the text itself contains a closing parenthesis
  // followed by a quote, as in "int main(void)", which would end a plain raw string there. The
  // literal is interrupted twice, for the example compiler comment and for kToolVersion, so a new
  // tool version needs no change here.
  expect_same_lines(manifest_text(synthetic_facts(), "sample-synthetic") + "\n", R"json({
  "deliverable": "sample-synthetic",
  "schema": 2,
  "sha256": "00ff",
  "arch": "i386",
  "linking": "dynamic",
  "symbols": "kept",
  "variant": "full",
  "toolchain": {
    "compiler": {
      "recorded": [
        ")json" + example_compiler_comment() + R"json("
      ],
      "read_from": ".comment"
    },
    "assembler_linker": {
      "recorded": [],
      "read_from": "the file records no assembler or linker version"
    },
    "c_library": {
      "recorded": [
        "libc.so.6 GLIBC_2.0"
      ],
      "read_from": "symbol versions needed"
    }
  },
  "functions": [
    {
      "name": "main",
      "source": "test.cpp",
      "start": 4096,
      "end": 4110,
      "fde": {
        "start": 4096,
        "end": 4110
      },
      "prototype": "int main(void)"
    },
    {
      "name": "SwitchStatement",
      "source": "indirect.cpp",
      "start": 4112,
      "end": 4141,
      "fde": null,
      "prototype": "int SwitchStatement(int v, int w)"
    },
    {
      "name": "VariableNumberArgs",
      "source": "indirect.cpp",
      "start": 4144,
      "end": 4150,
      "fde": null,
      "prototype": "int VariableNumberArgs(int count, ...)"
    },
    {
      "name": "NonReturnCall1",
      "source": "nonret.cpp",
      "start": 4160,
      "end": 4166,
      "fde": null,
      "prototype": "int NonReturnCall1(int a)"
    }
  ],
  "number": {
    "address": 4176,
    "size": 20,
    "values": [
      1,
      -2,
      3,
      17161,
      5
    ]
  },
  "jump_tables": [
    {
      "function": "SwitchStatement",
      "dispatch": 4121,
      "address": 8192,
      "entry_size": 4,
      "targets": [
        4128,
        4135,
        4128
      ],
      "bound_check": {
        "at": 4116,
        "default": 4140
      }
    }
  ],
  "transfers": [
    {
      "at": 4097,
      "from": "main",
      "to": "SwitchStatement",
      "kind": "call"
    },
    {
      "at": 4102,
      "from": "main",
      "to": "SwitchStatement",
      "kind": "call"
    },
    {
      "at": 4108,
      "from": "main",
      "to": "NonReturnCall1",
      "kind": "tail-jump"
    },
    {
      "at": 4128,
      "from": "SwitchStatement",
      "to": "NonReturnCall1",
      "kind": "noreturn-call"
    },
    {
      "at": 4135,
      "from": "SwitchStatement",
      "to": "NonReturnCall1",
      "kind": "into-function"
    },
    {
      "at": 4161,
      "from": "NonReturnCall1",
      "to": "exit",
      "kind": "exit-call"
    }
  ],
  "non_returning": [
    {
      "name": "NonReturnCall1",
      "start": 4160,
      "has_return_path": false
    }
  ],
  "library_calls": [
    {
      "at": 4144,
      "from": "VariableNumberArgs",
      "callee": "printf",
      "target": 12304
    },
    {
      "at": 4161,
      "from": "NonReturnCall1",
      "callee": "exit",
      "target": 12288
    }
  ],
  "instructions": [
    {
      "at": 4096,
      "size": 1
    },
    {
      "at": 4097,
      "size": 5
    },
    {
      "at": 4102,
      "size": 5
    },
    {
      "at": 4107,
      "size": 1
    },
    {
      "at": 4108,
      "size": 2
    },
    {
      "at": 4112,
      "size": 4
    },
    {
      "at": 4116,
      "size": 3
    },
    {
      "at": 4119,
      "size": 2
    },
    {
      "at": 4121,
      "size": 7
    },
    {
      "at": 4128,
      "size": 5
    },
    {
      "at": 4133,
      "size": 2
    },
    {
      "at": 4135,
      "size": 5
    },
    {
      "at": 4140,
      "size": 1
    },
    {
      "at": 4144,
      "size": 5
    },
    {
      "at": 4149,
      "size": 1
    },
    {
      "at": 4160,
      "size": 1
    },
    {
      "at": 4161,
      "size": 5
    }
  ],
  "blocks": [
    {
      "start": 4096,
      "end": 4110,
      "function": "main",
      "successors": [
        {
          "to": 4160,
          "kind": "tail-jump"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4112,
      "end": 4121,
      "function": "SwitchStatement",
      "successors": [
        {
          "to": 4140,
          "kind": "branch-taken"
        },
        {
          "to": 4121,
          "kind": "branch-not-taken"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4121,
      "end": 4128,
      "function": "SwitchStatement",
      "successors": [
        {
          "to": 4128,
          "kind": "switch-case"
        },
        {
          "to": 4135,
          "kind": "switch-case"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4128,
      "end": 4135,
      "function": "SwitchStatement",
      "successors": [
        {
          "to": 4140,
          "kind": "jump"
        }
      ],
      "only_after_noreturn_call": {
        "from": 4133,
        "sound": true
      }
    },
    {
      "start": 4135,
      "end": 4140,
      "function": "SwitchStatement",
      "successors": [
        {
          "to": 4140,
          "kind": "fall-through"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4140,
      "end": 4141,
      "function": "SwitchStatement",
      "successors": [
        {
          "to": null,
          "kind": "return"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4144,
      "end": 4150,
      "function": "VariableNumberArgs",
      "successors": [
        {
          "to": null,
          "kind": "return"
        }
      ],
      "only_after_noreturn_call": null
    },
    {
      "start": 4160,
      "end": 4166,
      "function": "NonReturnCall1",
      "successors": [],
      "only_after_noreturn_call": null
    }
  ],
  "fill": [
    {
      "start": 4110,
      "end": 4112,
      "kind": "nop"
    },
    {
      "start": 4141,
      "end": 4144,
      "kind": "nop"
    },
    {
      "start": 4150,
      "end": 4160,
      "kind": "nop"
    },
    {
      "start": 4166,
      "end": 4172,
      "kind": "nop"
    },
    {
      "start": 4172,
      "end": 4176,
      "kind": "zero"
    }
  ],
  "data_in_code": [
    {
      "start": 4176,
      "end": 4196,
      "name": "number"
    }
  ],
  "imports": [
    "exit",
    "printf"
  ],
  "file_functions": {
    "from": "symbol table",
    "functions": [
      {
        "start": 4096,
        "end": 4110,
        "names": [
          "main"
        ],
        "program": true
      },
      {
        "start": 4112,
        "end": 4141,
        "names": [
          "SwitchStatement"
        ],
        "program": true
      },
      {
        "start": 4144,
        "end": 4150,
        "names": [
          "VariableNumberArgs"
        ],
        "program": true
      },
      {
        "start": 4160,
        "end": 4166,
        "names": [
          "NonReturnCall1"
        ],
        "program": true
      },
      {
        "start": 12288,
        "end": 12296,
        "names": [
          "exit",
          "_exit"
        ],
        "program": false
      },
      {
        "start": 12304,
        "end": 12312,
        "names": [
          "printf"
        ],
        "program": false
      },
      {
        "start": 12312,
        "end": 12312,
        "names": [
          "_start"
        ],
        "program": false
      }
    ]
  },
  "tool_version": ")json" + std::string(kToolVersion) + R"json("
}
)json");
}

}  // namespace
}  // namespace groundtruth
