// groundtruth on malformed files, each made from a real deliverable by one
// targeted change (or from nothing). Through the library, read_facts and
// the checks must raise FaultError; through the tool, every verb must exit 2
// with nothing on standard output and one line on standard error that names
// the file and the problem, within a time and memory limit: never a crash, a
// hang or an unbounded read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "check_table.h"
#include "decoder.h"
#include "elf_file.h"
#include "elf_image.h"
#include "output_places.h"
#include "deliverables.h"
#include "process_run.h"
#include "program.h"
#include "read_facts.h"
#include "recorded_build.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "file_edits.h"
#include "pinned_line.h"
#include "whole_output.h"
#include "wrong_cases.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

const std::string kTool = GROUNDTRUTH;

// The deliverables the malformed files are made from.
const Deliverable& kDyn32 = deliverable({.processor = Processor::i386, .linking = Linking::dynamically});
const Deliverable& kStatic32 = deliverable({.processor = Processor::i386, .linking = Linking::statically});
const Deliverable& kDyn64 =
    deliverable({.processor = Processor::x86_64, .linking = Linking::dynamically, .stripped = true});
const Deliverable& kReduced = deliverable({.reduced = true});

std::string scratch_file(const std::string& name) { return process_scratch().path(name); }

// `tool args...` under the runner's limits.
ProcessRun run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {kTool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv);
}

std::string written(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

// One malformed input: the file handed to the tool, its twin if any, and
// which of the two the error must name.
struct Input {
  std::string file;
  std::optional<std::string> twin;
  std::string named;
};

Input alone(const std::string& file) { return {file, std::nullopt, file}; }

struct Hostile {
  const char* name;
  std::function<Input(const std::string& out)> make;  // out: where to write it
  // What the error says after the file it names, the paths that differ by
  // machine named (output_places.h).
  std::string error;
};

void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

// A copy of the deliverable changed by `change`, written to `out`.
std::function<Input(const std::string&)> changed(const Deliverable& d, std::function<void(ElfImage&)> change) {
  return [=, path = d.path](const std::string& out) {
    ElfImage image(path);
    change(image);
    return alone(image.write(out));
  };
}

// The stripped x86-64 deliverable with a changed copy of its twin, or the
// other way round.
std::function<Input(const std::string&)> changed_twin(std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(*kDyn64.twin);
    change(image);
    image.write(out);
    return Input{kDyn64.path, out, out};
  };
}
std::function<Input(const std::string&)> changed_stripped(std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(kDyn64.path);
    change(image);
    image.write(out);
    return Input{out, kDyn64.twin, out};
  };
}

// The i386 dynamic deliverable, which has symbols of its own, given a
// changed copy of itself as its twin.
std::function<Input(const std::string&)> changed_twin_of_kept(std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(kDyn32.path);
    change(image);
    image.write(out);
    return Input{kDyn32.path, out, out};
  };
}

const ElfField kClass{EI_CLASS, 1, EI_CLASS, 1};
const ElfField kMachine = SAMPLE_ELF_FIELD(Ehdr, e_machine);
const ElfField kSectionTable = SAMPLE_ELF_FIELD(Ehdr, e_shoff);
const ElfField kSectionCount = SAMPLE_ELF_FIELD(Ehdr, e_shnum);
const ElfField kSegmentTable = SAMPLE_ELF_FIELD(Ehdr, e_phoff);
const ElfField kSegmentCount = SAMPLE_ELF_FIELD(Ehdr, e_phnum);
const ElfField kSectionOffset = SAMPLE_ELF_FIELD(Shdr, sh_offset);
const ElfField kSectionSize = SAMPLE_ELF_FIELD(Shdr, sh_size);
const ElfField kSectionEntrySize = SAMPLE_ELF_FIELD(Shdr, sh_entsize);
const ElfField kSectionHeaderSize = SAMPLE_ELF_FIELD(Ehdr, e_shentsize);
const ElfField kSymbolValue = SAMPLE_ELF_FIELD(Sym, st_value);
const ElfField kSymbolSize = SAMPLE_ELF_FIELD(Sym, st_size);
const ElfField kSymbolSection = SAMPLE_ELF_FIELD(Sym, st_shndx);

// The last byte of a string table, its NUL, made a letter.
void unterminate(ElfImage& image, const std::string& table) {
  GElf_Shdr s = image.section(table);
  image.set_byte(s.sh_offset + s.sh_size - 1, 'A');
}

// The first FDE of .eh_frame. The deliverables' CIEs encode its addresses
// as 4-byte pc-relative values: the initial location, then the length.
ElfImage::FrameEntry first_fde(const ElfImage& image) {
  for (const auto& e : image.frame_entries()) {
    if (!e.cie) return e;
  }
  throw std::runtime_error("no FDE in .eh_frame");
}

// SwitchStatement's table of code addresses, as the reader finds it in the
// unchanged file.
groundtruth::JumpTable switch_table(const std::string& path, const std::optional<std::string>& twin) {
  groundtruth::Facts facts = groundtruth::read_facts(path, twin);
  if (const groundtruth::JumpTable* t = facts.switch_table()) return *t;
  throw std::runtime_error(path + ": no jump table in SwitchStatement");
}

// .rodata cut to end two entries into the switch's table.
void shrink_rodata_into_table(ElfImage& image, const groundtruth::JumpTable& table) {
  GElf_Shdr rodata = image.section(".rodata");
  image.set_section(".rodata", kSectionSize, table.address - rodata.sh_addr + 2 * table.entry_size);
}

// The dispatch jump's 32-bit table address (its last four bytes) moved so
// that the table starts three entries before the end of its section.
void move_table_to_section_end(ElfImage& image, const std::string& path) {
  groundtruth::Facts facts = groundtruth::read_facts(path, std::nullopt);
  groundtruth::JumpTable table = switch_table(path, std::nullopt);
  for (const auto& fn : facts.functions()) {
    for (const auto& in : fn.code) {
      if (in.address != table.dispatch) continue;
      GElf_Shdr rodata = image.section(".rodata");
      uint64_t moved = rodata.sh_addr + rodata.sh_size - 3 * table.entry_size;
      image.set_word(image.file_offset_of(in.address) + in.size - 4, moved, 4);
      return;
    }
  }
  throw std::runtime_error(path + ": dispatch jump not found");
}

std::vector<Hostile> hostile_files() {
  auto cut = [](const Deliverable& d, std::function<uint64_t(ElfImage&)> size) {
    return changed(d, [=](ElfImage& image) { image.truncate(size(image)); });
  };
  return {
      {"Empty", [](const std::string& out) { return alone(written(out, "")); },
       "empty file, not an ELF file"},
      {"Text", [](const std::string& out) { return alone(written(out, "126 -39\n")); },
       "not an ELF file"},
      {"ZeroDevice", [](const std::string&) { return alone("/dev/zero"); },
       "not a regular file"},
      {"Fifo", [](const std::string& out) { mkfifo(out.c_str(), 0600); return alone(out); },
       "not a regular file"},
      // Sizes past what the tool reads: the file, and a symbol table that the
      // file (grown with zeros) holds.
      {"FileTooLarge",
       [](const std::string& out) {
         fs::copy_file(kDyn32.path, out);
         fs::resize_file(out, (uint64_t{64} << 20) + 1);
         return alone(out);
       },
       "the file has 67108865 bytes, more than the 67108864 this tool reads"},
      {"TooManySymbols",
       [](const std::string& out) {
         ElfImage image(kDyn32.path);
         image.set_section(".symtab", kSectionOffset, image.bytes().size());
         image.set_section(".symtab", kSectionSize, 16 * ((uint64_t{1} << 20) + 1));
         image.write(out);
         fs::resize_file(out, image.bytes().size() + 16 * ((uint64_t{1} << 20) + 1));
         return alone(out);
       },
       ".symtab has 1048577 symbols, more than the 1048576 this tool reads"},
      {"CutInsideHeader", cut(kDyn32, [](ElfImage&) { return 30; }),
       "not readable as ELF: invalid ELF file data"},
      {"CutInsideSectionTable",
       cut(kDyn64, [](ElfImage& i) { return i.section_header_at(".text") + 10; }),
       "section header table (1792 bytes at offset 0x3158) lies past the end of the file (13538 bytes)"},
      {"CutInsideText",
       cut(kReduced, [](ElfImage& i) { return i.section(".text").sh_offset + i.section(".text").sh_size / 2; }),
       "section header table (1792 bytes at offset 0xc43e8) lies past the end of the file (305359 bytes)"},
      {"ArmMachine", changed(kDyn32, [](ElfImage& i) { i.set_header(kMachine, EM_ARM); }),
       "ELF for machine 40, not x86: its code cannot be decoded"},
      {"Class64OnBody32", changed(kDyn32, [](ElfImage& i) { i.set_header(kClass, ELFCLASS64); }),
       "an ELF header of 6 bytes, not the class's 64: the class byte does not fit the file"},
      {"Class32OnBody64", changed(kDyn64, [](ElfImage& i) { i.set_header(kClass, ELFCLASS32); }),
       "an ELF header of 12632 bytes, not the class's 52: the class byte does not fit the file"},
      {"SectionCountPastEnd", changed(kDyn32, [](ElfImage& i) { i.set_header(kSectionCount, 0x7f00); }),
       "section header table (1300480 bytes at offset 0x3774) lies past the end of the file (15356 bytes)"},
      {"SegmentCountPastEnd", changed(kDyn64, [](ElfImage& i) { i.set_header(kSegmentCount, 0xfff0); }),
       "program header table (3669120 bytes at offset 0x40) lies past the end of the file (14424 bytes)"},
      {"SectionTableNear2To64",
       changed(kDyn64, [](ElfImage& i) { i.set_header(kSectionTable, ~uint64_t{0} - 63); }),
       "section header table (1792 bytes at offset 0xffffffffffffffc0) lies past the end of the file (14424 bytes)"},
      {"SegmentTableNear2To64",
       changed(kReduced, [](ElfImage& i) { i.set_header(kSegmentTable, ~uint64_t{0} - 7); }),
       "program header table (560 bytes at offset 0xfffffffffffffff8) lies past the end of the file (805608 bytes)"},
      {"SymbolCountPastEnd",
       changed(kDyn32, [](ElfImage& i) { i.set_section(".symtab", kSectionSize, 16 * 100000); }),
       "section .symtab (1600000 bytes at offset 0x3040) lies past the end of the file (15356 bytes)"},
      {"DynamicSymbolCountPastEnd",
       changed_stripped([](ElfImage& i) { i.set_section(".dynsym", kSectionSize, 24 * 100000); }),
       "section .dynsym (2400000 bytes at offset 0x3c0) lies past the end of the file (14424 bytes)"},
      // offset + size wraps past 2^64 back to a small number.
      {"SectionEndWraps64",
       changed_stripped([](ElfImage& i) {
         i.set_section(".text", kSectionOffset, 64);
         i.set_section(".text", kSectionSize, ~uint64_t{0} - 31);
       }),
       "section .text (18446744073709551584 bytes at offset 0x40) lies past the end of the file (14424 bytes)"},
      // offset + size wraps past 2^32, the width of the fields in this class.
      {"SectionEndWraps32",
       changed(kStatic32, [](ElfImage& i) { i.set_section(".symtab", kSectionOffset, 0xfffffff0); }),
       "section .symtab (41360 bytes at offset 0xfffffff0) lies past the end of the file (872768 bytes)"},
      // Counts taken with a stated entry size that libelf does not read with.
      {"SectionHeaderEntriesOfOneByte",
       changed(kReduced, [](ElfImage& i) { i.set_header(kSectionHeaderSize, 1); }),
       "section header entries of 1 bytes, not the class's 64"},
      {"SymbolEntriesOfNoBytes",
       changed(kDyn32, [](ElfImage& i) { i.set_section(".symtab", kSectionEntrySize, 0); }),
       "section .symtab states entries of 0 bytes, not the 16 of its type"},
      {"RelocationEntriesOfOneByte",
       changed_stripped([](ElfImage& i) { i.set_section(".rela.plt", kSectionEntrySize, 1); }),
       "section .rela.plt states entries of 1 bytes, not the 24 of its type"},
      // A section name from the file, in the error, must not break its line.
      {"SectionNameWithNewline",
       changed(kDyn32,
               [](ElfImage& i) {
                 i.set_byte(i.section(".shstrtab").sh_offset + i.section(".symtab").sh_name + 2, '\n');
                 i.set_section(".symtab", kSectionSize, 16 * 100000);
               }),
       "section .s\\x0amtab (1600000 bytes at offset 0x3040) lies past the end of the file (15356 bytes)"},
      {"SymbolNamesUnterminated", changed(kDyn32, [](ElfImage& i) { unterminate(i, ".strtab"); }),
       "string table .strtab does not end in a NUL byte"},
      {"DynamicNamesUnterminated", changed(kDyn32, [](ElfImage& i) { unterminate(i, ".dynstr"); }),
       "string table .dynstr does not end in a NUL byte"},
      {"SectionNamesUnterminated", changed(kStatic32, [](ElfImage& i) { unterminate(i, ".shstrtab"); }),
       "section-name table does not end in a NUL byte"},
      {"TwinNamesUnterminated", changed_twin([](ElfImage& i) { unterminate(i, ".strtab"); }),
       "string table .strtab does not end in a NUL byte"},
      // A 64-bit length whose value brings the walk back to this entry.
      {"FrameEntryLoopsBack",
       changed_stripped([](ElfImage& i) {
         auto fde = first_fde(i);
         i.set_word(fde.at, 0xffffffff, 4);
         i.set_word(fde.at + 4, ~uint64_t{0} - 11, 8);
       }),
       "bad .eh_frame entry at offset 0x18: invalid DWARF"},
      {"FrameEntryLengthPastEnd",
       changed(kReduced, [](ElfImage& i) { i.set_word(first_fde(i).at, 0x7ffffff0, 4); }),
       "bad .eh_frame entry at offset 0x18: invalid DWARF"},
      {"FrameRangeWraps",
       changed_stripped([](ElfImage& i) { i.set_word(first_fde(i).start_at + 4, 0xffffffff, 4); }),
       "call-frame entry at offset 0x18 (start 0x401060, length 18446744073709551615) runs past the end of the address space"},
      // The second FDE moved to start one byte after the first does.
      {"FrameEntriesOverlap",
       changed_stripped([](ElfImage& i) {
         GElf_Shdr eh = i.section(".eh_frame");
         std::vector<ElfImage::FrameEntry> fdes;
         for (const auto& e : i.frame_entries())
           if (!e.cie) fdes.push_back(e);
         auto field_address = [&](const ElfImage::FrameEntry& e) { return eh.sh_addr + (e.start_at - eh.sh_offset); };
         uint32_t first_offset = 0;
         for (int k = 0; k < 4; ++k) first_offset |= uint32_t{i.bytes()[fdes.at(0).start_at + k]} << (8 * k);
         uint64_t first_start = field_address(fdes[0]) + static_cast<int32_t>(first_offset);
         i.set_word(fdes.at(1).start_at, first_start + 1 - field_address(fdes[1]), 4);
       }),
       "call-frame entries [0x401060, 0x401082) and [0x401061, 0x401062) of .eh_frame overlap: an unwinder finds either one at the addresses they share"},
      {"CieLengthPastEnd",
       changed(kStatic32, [](ElfImage& i) { i.set_word(i.frame_entries().front().at, 0xfffffff0, 4); }),
       "bad .eh_frame entry at offset 0x0: invalid DWARF"},
      {"RodataEndsInsideSwitchTable",
       changed_stripped([](ElfImage& i) { shrink_rodata_into_table(i, switch_table(kDyn64.path, kDyn64.twin)); }),
       "the jump table at address 0x402010 of SwitchStatement has 20 entries, but .rodata holds only 2"},
      {"SwitchTableMovedToSectionEnd",
       changed(kDyn32, [](ElfImage& i) { move_table_to_section_end(i, kDyn32.path); }),
       "the jump table at address 0x804a058 of SwitchStatement has 20 entries, but .rodata holds only 3"},
      {"FunctionOutsideAnySection",
       changed(kDyn32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "SwitchStatement"), kSymbolValue, 0xdead0000); }),
       "symbol SwitchStatement (99 bytes at address 0xdead0000) does not lie inside a section with contents"},
      {"FunctionRunsOffItsSection",
       changed(kStatic32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "DataInText"), kSymbolSize, 0x7fffffff); }),
       "symbol DataInText (2147483647 bytes at address 0x8049ad0) does not lie inside a section with contents"},
      // Inside .text, but a symbol size that would have the whole C library decoded as main.
      {"FunctionSizeCoversText",
       changed(kStatic32,
               [](ElfImage& i) {
                 GElf_Shdr text = i.section(".text");
                 GElf_Sym main = i.symbol(".symtab", "main");
                 i.set(i.symbol_at(".symtab", "main"), kSymbolSize, text.sh_addr + text.sh_size - main.st_value);
               }),
       "function main has 559648 bytes, more than the 65536 decoded in one function"},
      {"NumberOutsideAnySection",
       changed(kDyn32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "number"), kSymbolValue, 0xfffffff0); }),
       "symbol number (20 bytes at address 0xfffffff0) does not lie inside a section with contents"},
      {"SymbolInMissingSection",
       changed(kDyn32, [](ElfImage& i) { i.set(i.symbol_at(".symtab", "main"), kSymbolSection, 0x200); }),
       "symbol 46 of .symtab lies in section 512, past the 29 sections"},
      // A twin is held against a file that has symbols of its own: it must
      // pass as a twin, and agree with the file's symbols.
      {"TwinOfKeptFileFunctionOutsideAnySection",
       changed_twin_of_kept([](ElfImage& i) { i.set(i.symbol_at(".symtab", "TailCaller"), kSymbolValue, 0x10); }),
       "symbol TailCaller (46 bytes at address 0x10) does not lie inside a section with contents"},
      {"TwinOfKeptFileDisagreesOnASize",
       changed_twin_of_kept([](ElfImage& i) {
         i.set(i.symbol_at(".symtab", "TailCallee"), kSymbolSize, i.symbol(".symtab", "TailCallee").st_size - 1);
       }),
       "does not agree with DIST/sample-i386-dynamic: its TailCallee is 45 bytes at address 0x80494c0, there 46 bytes at address 0x80494c0"},
      {"TwinOfKeptFileDisagreesOnNumber",
       changed_twin_of_kept([](ElfImage& i) {
         i.set(i.symbol_at(".symtab", "number"), kSymbolValue, i.symbol(".symtab", "number").st_value - 4);
       }),
       "does not agree with DIST/sample-i386-dynamic: its number is 20 bytes at address 0x804955c, there 20 bytes at address 0x8049560"},
      // Bounds from the twin's symbols that do not fit the code: the twin is
      // at fault, not the stripped file whose bytes are read.
      // (The stripped file's own code names its functions, and the shifted
      // main is no longer at the start its code gives main.)
      {"TwinMainShiftedByOne",
       changed_twin([](ElfImage& i) {
         i.set(i.symbol_at(".symtab", "main"), kSymbolValue, i.symbol(".symtab", "main").st_value + 1);
       }),
       "names the function at 0x401150 nothing, but the code of DIST/sample-x86_64-dynamic makes it main"},
      {"TwinMainOneByteLonger",
       changed_twin([](ElfImage& i) {
         i.set(i.symbol_at(".symtab", "main"), kSymbolSize, i.symbol(".symtab", "main").st_size + 1);
       }),
       "gives main 199 bytes at 0x401150, but its call-frame entry in DIST/sample-x86_64-dynamic covers 198"},
      // A stripped file that lacks its own .text is at fault, not its twin.
      {"StrippedFileWithoutText",
       changed_stripped([](ElfImage& i) {
         i.set_byte(i.section(".shstrtab").sh_offset + i.section(".text").sh_name + 1, 'T');  // ".Text"
       }),
       "has no .text to compare with its twin DIST/sample-x86_64-dynamic.unstripped"},
      {"TwinFunctionOutsideAnySection",
       changed_twin([](ElfImage& i) { i.set(i.symbol_at(".symtab", "TailCaller"), kSymbolValue, 0x10); }),
       "symbol TailCaller (35 bytes at address 0x10) does not lie inside a section with contents"},
      // The twin's symbols of two functions swapped: its names are not what
      // the stripped file's own calls make them.
      {"TwinNamesDisagreeWithTheCode", changed_twin([](ElfImage& i) {
         GElf_Sym tail = i.symbol(".symtab", "TailCaller");
         GElf_Sym sw = i.symbol(".symtab", "SwitchStatement");
         i.set(i.symbol_at(".symtab", "TailCaller"), kSymbolValue, sw.st_value);
         i.set(i.symbol_at(".symtab", "TailCaller"), kSymbolSize, sw.st_size);
         i.set(i.symbol_at(".symtab", "SwitchStatement"), kSymbolValue, tail.st_value);
         i.set(i.symbol_at(".symtab", "SwitchStatement"), kSymbolSize, tail.st_size);
       }),
       "names the function at 0x401220 TailCaller, but the code of DIST/sample-x86_64-dynamic makes it SwitchStatement"},
  };
}

class HostileFile : public testing::TestWithParam<Hostile> {
 protected:
  Input make() const {
    std::string out = scratch_file(GetParam().name);
    fs::remove(out);
    return GetParam().make(out);
  }
};

TEST_P(HostileFile, ReaderRaisesFaultErrorNamingFileAndProblem) {
  Input input = make();
  try {
    groundtruth::Facts facts = groundtruth::read_facts(input.file, input.twin);
    groundtruth::check_all(facts);
    ADD_FAILURE() << "read and checked without an error";
  } catch (const groundtruth::FaultError& e) {
    std::string what = e.what();
    EXPECT_TRUE(is_recorded_text(with_places_named(input.named) + ": " + GetParam().error, what));
  }
}

TEST_P(HostileFile, EveryVerbExitsTwoWithOneLineNamingFileAndProblem) {
  Input input = make();
  const std::string list = process_scratch().write("hostile-starts", "0x401150\n");
  for (const std::string verb : {"check", "describe", "graph", "score"}) {
    std::vector<std::string> args = {verb, input.file};
    if (input.twin) args.insert(args.end(), {"--symbols", *input.twin});
    if (verb == "score") args.insert(args.end(), {"--starts", list});
    ProcessRun run = run_tool(args);
    SCOPED_TRACE(verb);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(is_recorded_text(
        "groundtruth " + verb + ": " + with_places_named(input.named) + ": " + GetParam().error + "\n", run.err));
  }
}

INSTANTIATE_TEST_SUITE_P(Malformed, HostileFile, testing::ValuesIn(hostile_files()),
                         [](const auto& info) { return test_name(info.param.name); });

// A stripped file whose code does not lead to the sample: each row changes
// one instruction or two of a stripped deliverable (found through its twin)
// and of its twin alike. The check must fail (exit 1) and say what the
// structure lacked, alone and with the twin, rather than ask for a twin or
// name a function wrongly; describe and graph alone must refuse to publish
// names (exit 1, the same reasons, nothing on standard output).
struct WrongStructure {
  const char* name;
  std::function<void(ElfImage&, const groundtruth::Facts&)> change;
  const char* lacked;  // a phrase the failing lines must hold
  const Deliverable* stripped = &kDyn64;
};

void PrintTo(const WrongStructure& w, std::ostream* os) { *os << w.name; }

// The caller's first (or last) call or jump of `to`.
const groundtruth::Transfer& transfer(const groundtruth::Facts& f, groundtruth::SampleFunction from,
                                      groundtruth::SampleFunction to, bool last = false) {
  const groundtruth::Function* caller = f.function(from);
  const groundtruth::Function* callee = f.function(to);
  const groundtruth::Transfer* found = nullptr;
  if (caller != nullptr && callee != nullptr) {
    for (const auto& t : caller->transfers) {
      if (t.to != callee->id) continue;
      found = &t;
      if (!last) break;
    }
  }
  if (found == nullptr) throw std::runtime_error("no transfer " + groundtruth::name_of(from) + "->" + groundtruth::name_of(to));
  return *found;
}

const groundtruth::Function& function(const groundtruth::Facts& f, groundtruth::SampleFunction name) {
  if (const groundtruth::Function* fn = f.function(name)) return *fn;
  throw std::runtime_error("no function " + groundtruth::name_of(name));
}

// Points the direct call or jump at `at` (rel32 in its last four bytes) to `target`.
void retarget(ElfImage& image, const groundtruth::Facts& f, uint64_t at, uint64_t target) {
  for (const auto& fn : f.functions()) {
    for (const auto& in : fn.code) {
      if (in.address != at) continue;
      image.set_word(image.file_offset_of(in.next() - 4), static_cast<uint32_t>(target - in.next()), 4);
      return;
    }
  }
  throw std::runtime_error("no instruction at " + std::to_string(at));
}

// Points the caller's first call or jump of `to` at `instead`.
void retarget_call(ElfImage& image, const groundtruth::Facts& f, groundtruth::SampleFunction from,
                   groundtruth::SampleFunction to, groundtruth::SampleFunction instead) {
  retarget(image, f, transfer(f, from, to).at, function(f, instead).start);
}

using F = groundtruth::SampleFunction;

const WrongStructure kWrongStructures[] = {
    {"MainCallsTailCallerForSwitchStatement",
     [](ElfImage& i, const groundtruth::Facts& f) { retarget_call(i, f, F::main, F::SwitchStatement, F::TailCaller); },
     "main calls 6 of them: neither variant's"},
    {"MainCallsSwitchStatementAndTailCallerSwapped",
     [](ElfImage& i, const groundtruth::Facts& f) {
       retarget_call(i, f, F::main, F::SwitchStatement, F::TailCaller);
       retarget_call(i, f, F::main, F::TailCaller, F::SwitchStatement);
     },
     "no call or jump of a named function names the function at"},
    {"NonReturnCallTestHardCallsOnlyNonReturnCall1",
     [](ElfImage& i, const groundtruth::Facts& f) {
       retarget_call(i, f, F::NonReturnCallTestHard, F::NonReturnCall2, F::NonReturnCall1);
     },
     "NonReturnCallTestHard reaches 1 unnamed functions, the sample's 2"},
    {"DataInTextReadsInsideItself",
     // Every absolute reference to number made one to DataInText itself.
     [](ElfImage& i, const groundtruth::Facts& f) { point_number_references_at(i, f, function(f, F::DataInText).start); },
     "DataInText reads no absolute address"},
    // main's calls of TailCaller and TailCallHardCaller swapped: the
    // functions in between keep their places, names no longer follow.
    {"MainCallsTheTailCallersSwapped",
     swap_main_tail_caller_calls,
     "reaches TailCaller, which the sample's TailCallee does not"},
    // The reduced file's NonReturnCallTestHard calls NonReturnCall2 from
    // its third site: by their sites alone the pair would trade names.
    {"ReducedThirdSiteCallsNonReturnCall2",
     [](ElfImage& i, const groundtruth::Facts& f) {
       retarget(i, f, transfer(f, F::NonReturnCallTestHard, F::NonReturnCall1, true).at,
                function(f, F::NonReturnCall2).start);
     },
     "where the sample's calls exit(", &kReduced},
};

class StructureNotTheSample : public testing::TestWithParam<WrongStructure> {};

TEST_P(StructureNotTheSample, CheckFailsSayingWhatTheStructureLacked) {
  const Deliverable& d = *GetParam().stripped;
  groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  ElfImage image(d.path);
  GetParam().change(image, truth);
  std::string file = image.write(scratch_file(GetParam().name));
  ElfImage twin_image(*d.twin);
  GetParam().change(twin_image, truth);
  std::string twin = twin_image.write(scratch_file(std::string(GetParam().name) + ".unstripped"));

  ProcessRun alone = run_tool({"check", file});
  EXPECT_TRUE(is_expected_output(alone, EXPECTED_HOSTILE_OUTCOMES, "alone"));
  {
    SCOPED_TRACE("alone: " + alone.out + alone.err);
    EXPECT_EQ(alone.exit_status, 1);
    EXPECT_EQ(alone.err, "");
    EXPECT_NE(alone.out.find("FAIL layout: "), std::string::npos);
    EXPECT_NE(alone.out.find(GetParam().lacked), std::string::npos);
    EXPECT_EQ(alone.out.find("--symbols"), std::string::npos);
    EXPECT_EQ(alone.out.find("ok   number"), std::string::npos);
  }
  // The twin adds names; the structure's verdict stands.
  ProcessRun with_twin = run_tool({"check", file, "--symbols", twin});
  EXPECT_TRUE(is_expected_output(with_twin, EXPECTED_HOSTILE_OUTCOMES, "with-twin"));
  {
    SCOPED_TRACE("with the twin: " + with_twin.out + with_twin.err);
    EXPECT_EQ(with_twin.exit_status, 1);
    EXPECT_EQ(with_twin.err, "");
    EXPECT_NE(with_twin.out.find("FAIL symbols: "), std::string::npos);
    EXPECT_NE(with_twin.out.find(GetParam().lacked), std::string::npos);
  }
  for (const char* verb : {"describe", "graph"}) {
    ProcessRun run = run_tool({verb, file});
    EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES, verb));
    SCOPED_TRACE(std::string(verb) + ": " + run.out + run.err);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
    EXPECT_EQ(run.err.rfind("groundtruth " + std::string(verb) + ": " + file + ": ", 0), 0u);
    EXPECT_NE(run.err.find(GetParam().lacked), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Stripped, StructureNotTheSample, testing::ValuesIn(kWrongStructures),
                         [](const auto& info) { return test_name(info.param.name); });

// `check args...` must exit 1 with every line a verdict, and fail
// `property` with the line `fails_with` (a path in it named as
// output_places.h names it: a twin the edit changed lies in the scratch
// folder); its whole report is the test's text in expected/ (whole_output.h).
void expect_check_fails(const std::vector<std::string>& args, const std::string& property,
                        const std::string& fails_with) {
  std::vector<std::string> argv = {"check"};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessRun run = run_tool(argv);
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 1) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.rfind("ok   ", 0) == 0 || line.rfind("FAIL ", 0) == 0) << line;
  }
  EXPECT_TRUE(is_pinned_line(fails_with, with_places_named(line_of(run.out, property)))) << run.out;
}

// Wrong files the tool reads (the FileEdit rows of every property's table
// of wrong cases, tests/wrong_cases): each must fail its property, with the
// row's line, while every line stays a verdict.
class WrongFileRefused : public testing::TestWithParam<WrongCase> {};

TEST_P(WrongFileRefused, CheckFailsThePropertyAndExitsOne) {
  const WrongCase& c = GetParam();
  std::string out = scratch_file(c.name);
  fs::remove_all(out);
  expect_check_fails(std::get<FileEdit>(c.made).make(out), c.property, c.fails_with);
}

INSTANTIATE_TEST_SUITE_P(Wrong, WrongFileRefused, testing::ValuesIn(wrong_cases_made_by<FileEdit>()),
                         [](const auto& info) { return test_name(info.param.name); });

// A file whose code sends control into an instruction has no true blocks
// or edges: describe and graph publish none, and say why as check does;
// score scores nothing against it, an error (exit 2) saying the same.
TEST(MisplacedTargets, DescribeGraphAndScorePublishNothing) {
  const std::string starts = scratch_file("misplaced-targets.starts");
  std::ofstream(starts) << "0x1000\n";
  int files = 0;
  for (const WrongCase& w : wrong_cases_made_by<FileEdit>()) {
    if (w.property != "targets") continue;
    ++files;
    std::string out = scratch_file(w.name);
    fs::remove_all(out);
    std::vector<std::string> file = std::get<FileEdit>(w.made).make(out);
    for (const std::vector<std::string>& verb : {std::vector<std::string>{"describe"}, {"graph"},
                                                 {"graph", "--function", "NonReturnCallTestHard"},
                                                 {"score", "--starts", starts}}) {
      std::vector<std::string> args = verb;
      args.insert(args.begin() + 1, file.begin(), file.end());
      ProcessRun run = run_tool(args);
      SCOPED_TRACE(w.name + " " + verb[0] + ": " + run.err);
      EXPECT_EQ(run.exit_status, verb[0] == "score" ? 2 : 1);
      EXPECT_EQ(run.out, "");
      // The check's finding, after "FAIL targets: ", as the one error line.
      const std::string finding = w.fails_with.substr(w.fails_with.find(": ") + 2);
      ASSERT_TRUE(run.err.ends_with("\n")) << run.err;
      EXPECT_TRUE(is_pinned_line("groundtruth " + verb[0] + ": " + file[0] + ": " + finding,
                                 run.err.substr(0, run.err.size() - 1)));
    }
  }
  EXPECT_GE(files, 2);
}

// Where execution cannot go on (ud2, hlt, int3), a block ends with no
// successor, in the model, the manifest and the picture: a ud2 put inside a
// block of TailCallee, with more of the block's code after it.
TEST(StopInstructions, EndTheirBlockWithNoSuccessor) {
  groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
  const groundtruth::Function& callee = function(truth, groundtruth::SampleFunction::TailCallee);
  ElfImage image(kDyn32.path);
  put_in_block(image, truth, callee, {0x0f, 0x0b});
  const std::string file = image.write(scratch_file("ud2-in-a-block"));
  const groundtruth::Facts facts = groundtruth::read_facts(file, std::nullopt);
  const groundtruth::Function& fn = *facts.function(groundtruth::SampleFunction::TailCallee);
  auto ud2 = std::find_if(fn.code.begin(), fn.code.end(), [](const auto& in) { return in.mnemonic == "ud2"; });
  ASSERT_NE(ud2, fn.code.end());
  ASSERT_NE(ud2 + 1, fn.code.end());
  const groundtruth::BasicBlock* ending = nullptr;
  for (const auto& b : fn.blocks) {
    EXPECT_FALSE(b.start <= ud2->address && ud2->next() < b.end) << "a block runs on through the ud2";
    if (b.end == ud2->next()) ending = &b;
  }
  ASSERT_NE(ending, nullptr);
  EXPECT_TRUE(ending->successors.empty());

  ProcessRun described = run_tool({"describe", file});
  ASSERT_EQ(described.exit_status, 0) << described.err;
  bool in_manifest = false;
  const nlohmann::json manifest = nlohmann::json::parse(described.out);
  for (const auto& b : manifest["blocks"]) {
    if (b["end"] != ud2->next()) continue;
    in_manifest = true;
    EXPECT_EQ(b["start"], ending->start);
    EXPECT_TRUE(b["successors"].empty()) << b.dump();
  }
  EXPECT_TRUE(in_manifest);

  ProcessRun drawn = run_tool({"graph", file, "--function", "TailCallee"});
  EXPECT_TRUE(is_expected_output(drawn, EXPECTED_HOSTILE_OUTCOMES, "graph"));
  ASSERT_EQ(drawn.exit_status, 0) << drawn.err;
  std::ostringstream node;
  node << "\"block 0x" << std::hex << ending->start << "\"";
  EXPECT_NE(drawn.out.find("  " + node.str() + " [label="), std::string::npos) << drawn.out;
  EXPECT_EQ(drawn.out.find("  " + node.str() + " -> "), std::string::npos) << drawn.out;
}

// How many bytes of no-operation fill the file holds from `start`, up to
// `end`, as the reader decodes them.
uint64_t fill_bytes(const ElfImage& image, uint64_t start, uint64_t end) {
  const uint64_t at = image.file_offset_of(start);
  if (end <= start || at + (end - start) > image.bytes().size()) return 0;
  groundtruth::Decoder decoder(image.is_64() ? groundtruth::Arch::x86_64 : groundtruth::Arch::i386);
  auto code = decoder.decode(std::span(image.bytes()).subspan(at, end - start), start);
  return groundtruth::fill_end(code, start) - start;
}

// A function's symbol size that takes in the fill after its code: main's,
// grown over all the fill between its code and the next function, which
// the layout check must then count at main's end. How much fill there is
// depends on the compiler's code for main, so it is read from the file; a
// build whose main runs up to the next function has none, and says so.
class MainSymbolOverItsFill : public testing::TestWithParam<Deliverable> {};

TEST_P(MainSymbolOverItsFill, LayoutCountsTheFillAtMainsEnd) {
  const Deliverable& d = GetParam();
  ElfImage image(d.path);
  const GElf_Sym main = image.symbol(".symtab", "main");
  const std::string next_name = groundtruth::name_of(groundtruth::variant_functions(d.reduced).at(1));
  const uint64_t end = main.st_value + main.st_size;
  const uint64_t next = image.symbol(".symtab", next_name).st_value;
  ASSERT_LE(end, next) << "main overlaps " << next_name;
  const uint64_t fill = fill_bytes(image, end, next);
  if (fill == 0) GTEST_SKIP() << d.name << ": no fill after main's code (it ends at " << end << ", " << next_name
                              << " starts at " << next << "), so its symbol has none to grow into";
  image.set(image.symbol_at(".symtab", "main"), kSymbolSize, main.st_size + fill);
  std::ostringstream problem;
  problem << "main ends in " << fill << " bytes of fill at 0x" << std::hex << end << "-0x" << end + fill;
  expect_check_fails({image.write(scratch_file("main-over-its-fill-" + d.name))}, "layout", "FAIL layout: " + problem.str());
}

INSTANTIATE_TEST_SUITE_P(WithSymbols, MainSymbolOverItsFill, testing::ValuesIn(deliverables({.stripped = false})),
                         [](const auto& info) { return test_name(info.param.name); });

// The text of expected/NAME beside this file.
std::string expected_outcomes(const std::string& name) {
  std::ifstream in(std::string(EXPECTED_HOSTILE_OUTCOMES) + "/" + name);
  if (!in) throw std::runtime_error("cannot read expected/" + name);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every program symbol of a twin shifted or resized by a few bytes: the
// stripped file is untouched, so an error, where there is one, names the
// twin. Each change's outcome, one line a change (the error after the
// twin's name, or the properties that then fail), is compared whole with
// expected/shifted_twin_symbols.txt, made on the build README.md records.
// Another toolchain's code has other instruction boundaries, so there only
// the file each error names is held, and that most changes meet an error.
TEST(HostileTwinSymbols, EachShiftOrResizeHasItsOutcome) {
  struct Change {
    const char* label;
    ElfField field;
    int64_t by;
  };
  const Change changes[] = {{"value+1", kSymbolValue, 1}, {"value-1", kSymbolValue, -1}, {"value+2", kSymbolValue, 2},
                            {"size+1", kSymbolSize, 1},   {"size-2", kSymbolSize, -2},   {"size+5", kSymbolSize, 5}};
  int errors = 0;
  std::string outcomes;
  for (const Deliverable& stripped : deliverables({.stripped = true})) {
    std::vector<std::string> names;
    for (auto f : groundtruth::variant_functions(stripped.reduced)) names.push_back(groundtruth::name_of(f));
    names.push_back("number");
    ElfImage unchanged(*stripped.twin);
    for (const std::string& name : names) {
      GElf_Sym sym = unchanged.symbol(".symtab", name);
      for (const Change& c : changes) {
        SCOPED_TRACE(*stripped.twin + " " + name + " " + c.label);
        ElfImage image(*stripped.twin);
        uint64_t old = c.field.offset64 == kSymbolValue.offset64 ? sym.st_value : sym.st_size;
        image.set(image.symbol_at(".symtab", name), c.field, old + static_cast<uint64_t>(c.by));
        std::string twin = image.write(scratch_file("shifted-twin"));
        std::string outcome;
        try {
          std::string failing;
          for (const auto& line : groundtruth::check_all(groundtruth::read_facts(stripped.path, twin))) {
            if (!line.result.ok) failing += (failing.empty() ? "" : ", ") + line.property;
          }
          outcome = failing.empty() ? "every property ok" : "FAIL " + failing;
        } catch (const groundtruth::FaultError& e) {
          ++errors;
          const std::string what = e.what();
          EXPECT_EQ(what.rfind(twin + ": ", 0), 0u) << what;
          outcome = "error: " + with_places_named(what.substr(std::min(what.size(), twin.size() + 2)));
        }
        outcomes += stripped.name + " " + name + " " + c.label + ": " + outcome + "\n";
      }
    }
  }
  if (built_as_the_readme_records()) {
    EXPECT_EQ(outcomes, expected_outcomes("shifted_twin_symbols.txt"));
  } else {
    EXPECT_GT(errors, 20);  // most of these changes cut an instruction in two
  }
}

// A file's own strings reach the manifest; bytes in them that are no UTF-8
// must not stop describe from printing it as JSON.
TEST(HostileStrings, DescribePrintsJsonWhenCommentIsNoUtf8) {
  ElfImage image(kDyn32.path);
  GElf_Shdr comment = image.section(".comment");
  for (uint64_t i = 0; i + 1 < comment.sh_size; i += 7) image.set_byte(comment.sh_offset + i, 0xff);
  std::string file = image.write(scratch_file("comment-not-utf8"));
  ProcessRun run = run_tool({"describe", file});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  nlohmann::json manifest = nlohmann::json::parse(run.out);  // throws on invalid UTF-8
  EXPECT_NE(manifest.dump().find("\xef\xbf\xbd"), std::string::npos) << "no replacement character";
}

// A C library function's name reaches the file scope's report; a byte of it
// that is no UTF-8 must not stop score from printing it as JSON.
TEST(HostileStrings, ScorePrintsJsonWhenASymbolNameIsNoUtf8) {
  ElfImage image(kStatic32.path);
  GElf_Sym symbol = image.symbol(".symtab", "printf_positional");  // the one name of its function
  image.set_byte(image.section(".strtab").sh_offset + symbol.st_name + 1, 0xff);  // "p\xffintf_positional"
  std::string file = image.write(scratch_file("symbol-not-utf8"));
  std::string list = process_scratch().write("symbol-not-utf8.starts", "0x1\n");
  ProcessRun run = run_tool({"score", file, "--scope", "file", "--json", "--starts", list});
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  ASSERT_EQ(run.exit_status, 0) << run.err;
  nlohmann::json score = nlohmann::json::parse(run.out);  // throws on invalid UTF-8
  EXPECT_NE(score.dump().find("p\xef\xbf\xbdintf_positional"), std::string::npos) << "no replacement character";
}

// Names from the file reach the check's findings; a line break in one must
// not split a verdict, nor forge one.
TEST(HostileStrings, CheckPrintsOneLinePerPropertyWhenASectionNameHoldsLineBreaks) {
  ElfImage image(kDyn32.path);
  uint64_t name = image.section(".shstrtab").sh_offset + image.section(".text").sh_name;
  image.set_byte(name + 2, '\n');  // ".t\nxt"
  std::string file = image.write(scratch_file("text-name-with-newline"));
  ProcessRun run = run_tool({"check", file});
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  ASSERT_EQ(run.exit_status, 1) << run.err;  // number and symbols name the section, which is no longer .text
  std::istringstream lines(run.out);
  int verdicts = 0;
  for (std::string line; std::getline(lines, line); ++verdicts) {
    EXPECT_TRUE(line.rfind("ok   ", 0) == 0 || line.rfind("FAIL ", 0) == 0) << line;
  }
  EXPECT_EQ(verdicts, static_cast<int>(check_properties(kDyn32).size()));
  EXPECT_NE(run.out.find(".t\\x0axt"), std::string::npos) << run.out;
}

// score's lists are files the user hands the tool, too: a device, a FIFO or
// a folder must not block it, feed it for ever or pass as empty.
TEST(HostileStartList, ScoreExitsTwoWithOneLineNamingTheList) {
  std::string fifo = scratch_file("start-list-fifo");
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int runs = 0;
  for (const std::string& list : {std::string("/dev/zero"), fifo, process_scratch().dir().string()}) {
    SCOPED_TRACE(list);
    ProcessRun run = run_tool({"score", kDyn32.path, "--starts", list});
    EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES, std::to_string(++runs)));
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "groundtruth score: " + list + ": the starts list is not a regular file\n");
  }
}

// The functions of the C library that start another program, among the
// undefined dynamic symbols of an executable.
std::vector<std::string> program_starters(const std::string& path) {
  static const std::vector<std::string> starters = {"system", "popen", "fork", "vfork", "clone", "execl", "execlp",
                                                    "execle", "execv", "execvp", "execvpe", "execve", "fexecve",
                                                    "posix_spawn", "posix_spawnp"};
  std::vector<std::string> found;
  groundtruth::ElfFile file(path);
  for (const auto& s : file.dynamic_symbols()) {
    if (s.section == SHN_UNDEF && std::find(starters.begin(), starters.end(), s.name) != starters.end()) {
      found.push_back(s.name);
    }
  }
  return found;
}

TEST(ToolImports, NoFunctionThatStartsAnotherProgram) {
  EXPECT_EQ(program_starters(kTool), std::vector<std::string>{});
  // This test program starts the tool, so the same reading finds its fork.
  std::vector<std::string> own = program_starters("/proc/self/exe");
  EXPECT_NE(std::find(own.begin(), own.end(), "fork"), own.end());
}

}  // namespace
}  // namespace sample_test
