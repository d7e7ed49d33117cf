// groundtruth on files that are no deliverable, on a twin that is missing or
// does not belong to its file, on score's lists that cannot be read or hold
// a bad line, and with bad arguments to any verb: exit status 2, nothing on
// standard output, and standard error the one line of the row, which names
// the file at fault or says what is wrong with the command line. Every verb with hostile
// text in its arguments or lists, short of memory, and with a standard
// output that takes nothing: the same, in one clean line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "deliverables.h"
#include "output_places.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

// The first `size` bytes of a file, written to the scratch folder; a
// negative size counts from its end.
std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string cut(const std::string& name, const std::string& from, long size) {
  std::string bytes = bytes_of(from);
  size_t keep = size >= 0 ? static_cast<size_t>(size) : bytes.size() - static_cast<size_t>(-size);
  return process_scratch().write(name, bytes.substr(0, std::min(keep, bytes.size())));
}

// A copy of a file with the first "GCC: (" of its bytes, which stands in
// .comment, made to name another build.
std::string other_comment(const std::string& name, const std::string& from) {
  std::string bytes = bytes_of(from);
  size_t at = bytes.find("GCC: (");
  if (at == std::string::npos) throw std::runtime_error(from + " names no GCC in its bytes");
  bytes[at + 5] = '[';
  return process_scratch().write(name, bytes);
}

// What each verb's usage adds to a line about its command line.
const std::string kVerbUsage = "; usage: groundtruth VERB ARGS... (verbs: check describe score graph; groundtruth help lists them)";
const std::string kCheckUsage = "; usage: groundtruth check FILE [--symbols TWIN] [--deliverable NAME]";
const std::string kScoreUsage =
    "; usage: groundtruth score FILE [--symbols TWIN] [--hex] [--json|--csv] [--scope program|file] "
    "[--reading run-time|sound] [--per-function] [--html PAGE] [--starts LIST] [--ranges LIST] [--instructions LIST] "
    "[--blocks LIST] [--cfg-edges LIST] [--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; "
    "'-' reads standard input; --starts LIST --ranges reads ranges from the starts list), or groundtruth score "
    "DIST_DIR --lists DIR [--hex] [--json|--csv] [--scope program|file] [--reading run-time|sound] [--per-function] "
    "[--html PAGE] (DIR/<deliverable>.<category>; for a corpus of toolchain folders, "
    "DIR/<toolchain>/<deliverable>.<category>)";

struct Refused {
  std::string name;
  std::function<Args()> args;  // after the tool's path, the verb first
  // The one line of standard error, without its newline, the paths that
  // differ by machine named (output_places.h).
  std::string err;
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

Args check(Args args) {
  args.insert(args.begin(), "check");
  return args;
}

std::vector<Refused> bad_check_inputs() {
  std::vector<Refused> out = {
      {"TextFile", [] { return check({process_scratch().write("notes.txt", "126 -39\n")}); },
       R"(groundtruth check: SCRATCH/notes.txt: not an ELF file)"},
      {"EmptyFile", [] { return check({process_scratch().write("empty", "")}); },
       R"(groundtruth check: SCRATCH/empty: empty file, not an ELF file)"},
      {"ElfMagicOnly", [] { return check({process_scratch().write("magic", "\x7f" "ELF")}); },
       R"(groundtruth check: SCRATCH/magic: not an ELF file)"},
      {"MissingFile", [] { return check({"/nonexistent/sample"}); },
       R"(groundtruth check: /nonexistent/sample: cannot open the file: No such file or directory)"},
      {"Directory", [] { return check({"/"}); },
       R"(groundtruth check: /: not a regular file)"},
  };
  // Cut points: inside the ELF header, inside the program header table,
  // inside the first segment, halfway, and the last byte of the section
  // header table.
  // Each with what is wrong with the i386 file so cut, and with the reduced one.
  struct Cut {
    const char* label;
    long size;
    const char* i386_problem;
    const char* reduced_problem;
  };
  const Cut cuts[] = {
      {"Header", 40, "not readable as ELF: invalid ELF file data",
       "not readable as ELF: invalid ELF file data"},
      {"ProgramHeaders", 100, "program header table (352 bytes at offset 0x34) lies past the end of the file (100 bytes)",
       "program header table (560 bytes at offset 0x40) lies past the end of the file (100 bytes)"},
      {"FirstSegment", 1000, "section header table (1160 bytes at offset 0x3774) lies past the end of the file (1000 bytes)",
       "section header table (1792 bytes at offset 0xc43e8) lies past the end of the file (1000 bytes)"},
      {"Half", 0, "section header table (1160 bytes at offset 0x3774) lies past the end of the file (7678 bytes)",
       "section header table (1792 bytes at offset 0xc43e8) lies past the end of the file (402804 bytes)"},
      {"LastByte", -1, "section header table (1160 bytes at offset 0x3774) lies past the end of the file (15355 bytes)",
       "section header table (1792 bytes at offset 0xc43e8) lies past the end of the file (805607 bytes)"},
  };
  for (const Deliverable& d : {deliverable(kI386Dynamic), deliverable(kReduced)}) {
    for (const Cut& c : cuts) {
      std::string name = d.name + "-cut-" + c.label;
      std::string label = std::string("Truncated_") + (d.stripped ? "reduced_" : "i386_") + c.label;
      out.push_back({label,
                     [=] {
                       long keep = c.size != 0 ? c.size : static_cast<long>(fs::file_size(d.path) / 2);
                       Args args = {cut(name, d.path, keep)};
                       if (d.twin) args.insert(args.end(), {"--symbols", *d.twin});
                       return check(args);
                     },
                     "groundtruth check: SCRATCH/" + name + ": " + (d.stripped ? c.reduced_problem : c.i386_problem)});
    }
  }
  const Deliverable& stripped = deliverable(kX86_64Dynamic);
  const Deliverable& other_processor = deliverable(kI386Dynamic);
  const Deliverable& other_program = deliverable(kReduced);
  out.push_back({"TruncatedTwin",
                 [=] { return check({stripped.path, "--symbols", cut("twin-cut", *stripped.twin, -1)}); },
                 R"(groundtruth check: SCRATCH/twin-cut: section header table (1920 bytes at offset 0x3900) lies past the end of the file (16511 bytes))"});
  out.push_back({"MissingTwin", [=] { return check({stripped.path, "--symbols", "/nonexistent/twin"}); },
                 R"(groundtruth check: /nonexistent/twin: cannot open the file: No such file or directory)"});
  out.push_back({"TwinOfAnotherProcessor",
                 [=] { return check({stripped.path, "--symbols", other_processor.path}); },
                 R"(groundtruth check: DIST/sample-i386-dynamic: is not the twin of DIST/sample-x86_64-dynamic: another processor or class)"});
  out.push_back({"TwinOfAnotherProgram", [=] { return check({stripped.path, "--symbols", *other_program.twin}); },
                 R"(groundtruth check: DIST/sample-x86_64-reduced-static.unstripped: is not the twin of DIST/sample-x86_64-dynamic: their .text differs)"});
  out.push_back({"TwinOfAnotherBuild",
                 [=] { return check({stripped.path, "--symbols", other_comment("twin-other-build", *stripped.twin)}); },
                 R"(groundtruth check: SCRATCH/twin-other-build: is not the twin of DIST/sample-x86_64-dynamic: their .comment differs (other tools made them))"});
  // The stripped file as its own twin: it has no symbols to give.
  out.push_back({"StrippedFileAsItsOwnTwin", [=] { return check({stripped.path, "--symbols", stripped.path}); },
                 R"(groundtruth check: DIST/sample-x86_64-dynamic: has no symbols of the program's functions)"});
  const Deliverable& any = deliverable(kI386Static);
  out.push_back({"NoFile", [] { return check({}); },
                 R"(groundtruth check: no file)" + kCheckUsage});
  out.push_back({"TwoFiles", [=] { return check({any.path, other_processor.path}); },
                 R"(groundtruth check: unexpected argument 'DIST/sample-i386-dynamic')" + kCheckUsage});
  out.push_back({"SymbolsWithoutTwin", [=] { return check({stripped.path, "--symbols"}); },
                 R"(groundtruth check: unexpected argument '--symbols')" + kCheckUsage});
  out.push_back({"DeliverableOfNoSuchName", [=] { return check({any.path, "--deliverable", "sample-arm"}); },
                 R"(groundtruth check: no deliverable is named 'sample-arm' (sample-i386-static, sample-i386-dynamic, sample-x86_64-dynamic, sample-x86_64-reduced-static))" + kCheckUsage});
  out.push_back({"DeliverableWithoutName", [=] { return check({any.path, "--deliverable"}); },
                 R"(groundtruth check: unexpected argument '--deliverable')" + kCheckUsage});
  out.push_back({"DeliverableTwice",
                 [=] { return check({any.path, "--deliverable", any.name, "--deliverable", any.name}); },
                 R"(groundtruth check: unexpected argument '--deliverable')" + kCheckUsage});
  out.push_back({"UnknownOption", [=] { return check({any.path, "--fast"}); },
                 R"(groundtruth check: unexpected argument '--fast')" + kCheckUsage});
  return out;
}

// The other verbs' command lines, and none at all.
std::vector<Refused> bad_usage() {
  const std::string file = deliverable(kI386Dynamic).path;
  auto fixed = [](Args args) { return [=] { return args; }; };
  return {
      {"NoVerb", fixed({}),
       R"(groundtruth: no verb)" + kVerbUsage},
      {"UnknownVerb", fixed({"verify"}),
       R"(groundtruth: unknown verb 'verify')" + kVerbUsage},
      {"DescribeWithoutFile", fixed({"describe"}),
       R"(groundtruth describe: no file; usage: groundtruth describe FILE [--symbols TWIN])"},
      {"DescribeMissingFile", fixed({"describe", "/nonexistent/file"}),
       R"(groundtruth describe: /nonexistent/file: cannot open the file: No such file or directory)"},
      {"GraphUnknownOption", fixed({"graph", file, "--bogus"}),
       R"(groundtruth graph: unexpected argument '--bogus'; usage: groundtruth graph FILE [--symbols TWIN] [--function NAME])"},
      {"GraphTwoFiles", fixed({"graph", file, file}),
       R"(groundtruth graph: unexpected argument 'DIST/sample-i386-dynamic'; usage: groundtruth graph FILE [--symbols TWIN] [--function NAME])"},
      {"DescribeWithStarts", fixed({"describe", file, "--starts", "list"}),
       R"(groundtruth describe: unexpected argument '--starts'; usage: groundtruth describe FILE [--symbols TWIN])"},
      {"ScoreWithoutList", fixed({"score", file}),
       R"(groundtruth score: no list to score (--starts LIST, --ranges LIST, ..., or --lists DIR))" + kScoreUsage},
      {"ScoreStartsWithoutList", fixed({"score", file, "--starts"}),
       R"(groundtruth score: unexpected argument '--starts')" + kScoreUsage},
      {"ScoreEdgesWithoutList", fixed({"score", file, "--edges"}),
       R"(groundtruth score: unexpected argument '--edges')" + kScoreUsage},
      {"ScoreOneCategoryTwice", fixed({"score", file, "--instructions", "a", "--instructions", "b"}),
       R"(groundtruth score: unexpected argument '--instructions')" + kScoreUsage},
      {"ScoreRangesWithoutAnyList", fixed({"score", file, "--ranges"}),
       R"(groundtruth score: --ranges without a list needs --starts LIST of ranges)" + kScoreUsage},
      {"ScoreBlocksWithoutList", fixed({"score", file, "--blocks", "--json"}),
       R"(groundtruth score: unexpected argument '--blocks')" + kScoreUsage},
      {"ScoreUnknownScope", fixed({"score", file, "--scope", "everything", "--starts", "a"}),
       R"(groundtruth score: --scope is program or file, not 'everything')" + kScoreUsage},
      {"ScoreTwoListsFromStandardInput", fixed({"score", file, "--starts", "-", "--blocks", "-"}),
       R"(groundtruth score: only one list can be read from standard input ('-'))" + kScoreUsage},
      {"ScoreUnknownReading", fixed({"score", file, "--reading", "optimistic", "--starts", "a"}),
       R"(groundtruth score: --reading is sound or run-time, not 'optimistic')" + kScoreUsage},
      {"ScorePageToStandardOutput", fixed({"score", file, "--starts", "a", "--html", "-"}),
       R"(groundtruth score: --html takes the file to write the page to; standard output holds the report)" + kScoreUsage},
      {"ScoreJsonAndCsv", fixed({"score", file, "--lists", "a", "--json", "--csv"}),
       R"(groundtruth score: unexpected argument '--csv')" + kScoreUsage},
      {"ScoreListsAndAList", fixed({"score", file, "--lists", "a", "--starts", "b"}),
       R"(groundtruth score: --lists DIR takes the lists DIR holds, and no other)" + kScoreUsage},
      {"ScoreListsOfAFile", fixed({"score", file, "--lists", "/"}),
       R"(groundtruth score: DIST/sample-i386-dynamic: is not a folder of deliverables (score FILE --lists takes one))"},
  };
}

// A copy of the stripped x86-64 deliverable whose entry point is 0: its
// entry code hands no `main` over, so no program function is found.
std::string without_entry(const std::string& name) {
  std::ifstream in(deliverable(kX86_64Dynamic).path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.replace(24, 8, std::string(8, '\0'));  // e_entry of an ELF64 header
  return process_scratch().write(name, bytes);
}

// score with lists that cannot be read or hold a bad line, each named by its
// category, among good ones, and a file that has nothing to score against.
std::vector<Refused> bad_lists() {
  const Deliverable& d = deliverable(kI386Dynamic);
  const Deliverable& stripped = deliverable(kX86_64Dynamic);
  auto list = [](const std::string& name, const std::string& text) { return process_scratch().write(name, text); };
  auto starts = [=] { return list("good-starts", "0x8049180\n"); };
  auto ranges = [=] { return list("good-ranges", "0x8049180 0x80491a0\n"); };
  // Scored, it would get a warning: a bad list must stop the verb before it.
  auto empty = [=] { return list("empty-starts", "\n"); };
  return {
      {"ScoreMissingList", [=] { return Args{"score", d.path, "--starts", "/nonexistent/list"}; },
       R"(groundtruth score: /nonexistent/list: cannot open the starts list: No such file or directory)"},
      {"ScoreMissingJumpTableList", [=] { return Args{"score", d.path, "--jump-tables", "/nonexistent/list"}; },
       R"(groundtruth score: /nonexistent/list: cannot open the jump-tables list: No such file or directory)"},
      {"ScoreListIsADirectory",
       [=] { return Args{"score", d.path, "--starts", starts(), "--edges", process_scratch().dir().string()}; },
       R"(groundtruth score: SCRATCH: the edges list is not a regular file)"},
      {"ScoreThirdListMissing",
       [=] { return Args{"score", d.path, "--starts", empty(), "--ranges", ranges(), "--edges", "/nonexistent/e"}; },
       R"(groundtruth score: /nonexistent/e: cannot open the edges list: No such file or directory)"},
      {"ScoreBadLineInTheThirdList",
       [=] {
         return Args{"score", d.path, "--starts", empty(), "--ranges", ranges(), "--edges",
                     list("bad-edges", "0x8049180 0x80491a0\n\n0x8049180\n")};
       },
       R"(groundtruth score: SCRATCH/bad-edges: line 3: expected a caller's start and a callee's start, found 1 address)"},
      {"ScoreRangeEndsBeforeItStarts",
       [=] { return Args{"score", d.path, "--ranges", list("backward", "0x8049180 0x80491a0\n0x80491a0 0x8049180\n")}; },
       R"(groundtruth score: SCRATCH/backward: line 2: end 0x8049180 is before start 0x80491a0)"},
      // The old form: the starts list holds ranges, and is named as such.
      {"ScoreOldFormStartsListOfStarts", [=] { return Args{"score", d.path, "--starts", starts(), "--ranges"}; },
       R"(groundtruth score: SCRATCH/good-starts: line 1: expected a start and an end, found 1 address)"},
      {"ScoreTwinMissing",
       [=] { return Args{"score", stripped.path, "--symbols", "/nonexistent/twin", "--starts", starts()}; },
       R"(groundtruth score: /nonexistent/twin: cannot open the file: No such file or directory)"},
      {"ScoreFileWithoutFunctions", [=] { return Args{"score", without_entry("no-functions"), "--starts", starts()}; },
       R"(groundtruth score: SCRATCH/no-functions: no program functions found to score against)"},
      {"ScoreUtf16List", [=] { return Args{"score", d.path, "--starts", list("utf16-starts", std::string("\xff\xfe" "0\0x\0" "1\0\n\0", 10))}; },
       R"(groundtruth score: SCRATCH/utf16-starts: is UTF-16 text (it starts with a UTF-16 byte-order mark): save it as ASCII or UTF-8)"},
      // The page is written after the lists are read: over one, it would lose it.
      {"ScorePageOverItsList", [=] { return Args{"score", d.path, "--starts", starts(), "--html", starts()}; },
       R"(groundtruth score: SCRATCH/good-starts: is SCRATCH/good-starts, which the run reads: the page would be written over it)"},
      {"ScorePageInNoFolder", [=] { return Args{"score", d.path, "--starts", starts(), "--html", "/nonexistent/page.html"}; },
       R"(groundtruth score: /nonexistent/page.html: cannot write the page: No such file or directory)"},
  };
}

class ToolRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ToolRefuses, WithStatusTwoAndOneLine) {
  const Refused& refused = GetParam();
  Args argv = refused.args();
  argv.insert(argv.begin(), GROUNDTRUTH);
  ProcessRun run = run_process(argv);
  EXPECT_EQ(run.exit_status, 2) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(is_recorded_text(refused.err + "\n", run.err));
}

INSTANTIATE_TEST_SUITE_P(BadInputs, ToolRefuses, testing::ValuesIn(bad_check_inputs()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BadUsage, ToolRefuses, testing::ValuesIn(bad_usage()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BadLists, ToolRefuses, testing::ValuesIn(bad_lists()),
                         [](const auto& info) { return test_name(info.param.name); });

// One run of the tool that must fail with one clean line on stderr: the
// whole argument list (verb included), the line without its newline, and
// the run's limits.
struct ErrorLineCase {
  std::string name;
  std::function<std::vector<std::string>()> args;
  std::string err;
  RunOptions limits = {};
};

void PrintTo(const ErrorLineCase& c, std::ostream* os) { *os << c.name; }

std::vector<ErrorLineCase> error_line_cases() {
  const std::string dyn = deliverable(kI386Dynamic).path;
  const std::string dyn_name = deliverable(kI386Dynamic).name;
  auto score_list = [dyn](const std::string& list_name, const std::string& list) {
    return [=] { return std::vector<std::string>{"score", dyn, "--starts", process_scratch().write(list_name, list)}; };
  };
  return {
      {"NulInStartList", score_list("list-nul", std::string("0x40\0AB\n", 8)),
       R"(groundtruth score: SCRATCH/list-nul: line 1: '0x40\x00AB' is not an address (hex with 0x, or decimal; --hex for bare hex))"},
      {"EscapeAndBackspaceInStartList", score_list("list-escape", "0x40\x1b[31mX\x08\n"),
       R"(groundtruth score: SCRATCH/list-escape: line 1: '0x40\x1b[31mX\x08' is not an address (hex with 0x, or decimal; --hex for bare hex))"},
      // Made when the case runs: every process of this test program would
      // otherwise build (and copy) the 60 MiB list.
      {"HugeFieldInStartList",
       [dyn] {
         return std::vector<std::string>{"score", dyn, "--starts",
                                         process_scratch().write("list-huge", std::string(60 << 20, 'z') + "\n")};
       },
       "groundtruth score: SCRATCH/list-huge: line 1: '" + std::string(100, 'z') + "[... 62914360 of 62914560 bytes cut ...]" +
           std::string(100, 'z') + "' is not an address (hex with 0x, or decimal; --hex for bare hex)"},
      {"NewlineInUnknownVerb", [] { return std::vector<std::string>{"ver\nb"}; },
       R"(groundtruth: unknown verb 'ver\x0ab')" + kVerbUsage},
      {"NewlineInUnknownArgument", [dyn] { return std::vector<std::string>{"check", dyn, "--x\ny"}; },
       R"(groundtruth check: unexpected argument '--x\x0ay')" + kCheckUsage},
      {"NewlineInStartListPath",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", "/nonexistent/a\nb"}; },
       R"(groundtruth score: /nonexistent/a\x0ab: cannot open the starts list: No such file or directory)"},
      {"NewlineInPathOfFileWithoutFunctions",
       [] {
         return std::vector<std::string>{"score", without_entry("no\nfunctions"), "--starts",
                                         process_scratch().write("list-one", "0x401150\n")};
       },
       R"(groundtruth score: SCRATCH/no\x0afunctions: no program functions found to score against)"},
      {"SymbolicLinkLoop",
       [] {
         fs::path loop = process_scratch().write("loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"check", loop.string()};
       },
       R"(groundtruth check: SCRATCH/loop: cannot open the file: Too many levels of symbolic links)"},
      {"StartListSymbolicLinkLoop",
       [dyn] {
         fs::path loop = process_scratch().write("list-loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"score", dyn, "--starts", loop.string()};
       },
       R"(groundtruth score: SCRATCH/list-loop: cannot open the starts list: Too many levels of symbolic links)"},
      {"NameTooLong", [] { return std::vector<std::string>{"describe", "/tmp/" + std::string(300, 'n')}; },
       "groundtruth describe: /tmp/" + std::string(95, 'n') + "[... 105 of 305 bytes cut ...]" + std::string(100, 'n') +
           ": cannot open the file: File name too long"},
      {"NotADirectoryOnTheWay", [dyn] { return std::vector<std::string>{"graph", dyn + "/x"}; },
       R"(groundtruth graph: DIST/sample-i386-dynamic/x: cannot open the file: Not a directory)"},
      {"StartListNotADirectoryOnTheWay",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", dyn + "/x"}; },
       R"(groundtruth score: DIST/sample-i386-dynamic/x: cannot open the starts list: Not a directory)"},
      // A failure that is no file's fault, here memory that runs out while a
      // list of 60 MiB is read into 64 MiB of address space (the tool reads
      // the file in about 20): still one line, after the verb.
      {"OutOfMemory",
       [dyn] {
         return std::vector<std::string>{"score", dyn, "--starts",
                                         process_scratch().write("list-blank", std::string(60 << 20, '\n'))};
       },
       R"(groundtruth score: std::bad_alloc)", RunOptions{.address_space = rlim_t{64} << 20}},
  };
}

// Exactly one line ending in a newline, with no control byte before it, of
// bounded length whatever the user or the file handed in.
void expect_one_clean_line(const std::string& err) {
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n');
  auto control = std::find_if(err.begin(), err.end() - 1, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  EXPECT_EQ(control, err.end() - 1) << "control byte at " << (control - err.begin()) << " of: " << err;
  EXPECT_LT(err.size(), 2000u) << err.substr(0, 400);
}

class ErrorLine : public testing::TestWithParam<ErrorLineCase> {};

TEST_P(ErrorLine, IsOneCleanLineThatSaysWhatIsWrong) {
  Args argv = GetParam().args();
  argv.insert(argv.begin(), GROUNDTRUTH);
  ProcessRun run = run_process(argv, GetParam().limits);
  EXPECT_EQ(run.exit_status, 2) << run.err.substr(0, 400);
  EXPECT_EQ(run.out, "");
  expect_one_clean_line(run.err);
  EXPECT_TRUE(is_recorded_text(GetParam().err + "\n", run.err));
}

INSTANTIATE_TEST_SUITE_P(HostileText, ErrorLine, testing::ValuesIn(error_line_cases()),
                         [](const auto& info) { return test_name(info.param.name); });

// Every verb's output must reach standard output, or the run fails: with
// stdout on a full device or closed, exit status 2 and one line that says
// why, also for a check whose verdict (here a failing one) went nowhere and
// for the usage --help prints. A run that fails on its input before it
// writes anything says only that, in its one line.
TEST(WriteErrors, EveryVerbFailsWhenItsOutputCannotBeWritten) {
  const std::string dyn = deliverable(kI386Dynamic).path;
  const std::string list = process_scratch().write("list-fde", "0x8049000\n");
  const std::string folder = process_scratch().dir().string();
  // A dynamic file checked as the static deliverable fails `linking`: status 1.
  const Args failing = {"check", dyn, "--deliverable", deliverable(kI386Static).name};
  struct Run {
    Args args;
    std::string says;  // the line after "groundtruth VERB: "; "" for the write error
  };
  const std::vector<Run> runs = {
      {{"check", dyn}, ""},
      {failing, ""},
      {{"describe", deliverable(kI386Static).path}, ""},
      {{"graph", dyn}, ""},
      {{"score", dyn, "--starts", list}, ""},
      {{"describe", "--help"}, ""},
      {{"check", "/nonexistent/sample"}, "/nonexistent/sample: cannot open the file: No such file or directory"},
      {{"score", dyn, "--starts", list, "--edges", folder}, folder + ": the edges list is not a regular file"},
  };
  Args failing_argv = failing;
  failing_argv.insert(failing_argv.begin(), GROUNDTRUTH);
  ASSERT_EQ(run_process(failing_argv).exit_status, 1);
  struct Sink {
    const char* redirect;
    const char* reason;
  };
  for (const Sink& sink : {Sink{">/dev/full", "No space left on device"}, Sink{">&-", "Bad file descriptor"}}) {
    for (const auto& [args, says] : runs) {
      SCOPED_TRACE(args[0] + " " + args[1] + " " + sink.redirect);
      std::vector<std::string> shell = {"-c", std::string("exec \"$0\" \"$@\" ") + sink.redirect, GROUNDTRUTH};
      shell.insert(shell.end(), args.begin(), args.end());
      shell.insert(shell.begin(), "/bin/sh");
      ProcessRun run = run_process(shell);
      EXPECT_EQ(run.exit_status, 2) << run.err;
      expect_one_clean_line(run.err);
      std::string line = says.empty() ? std::string("cannot write to standard output: ") + sink.reason : says;
      EXPECT_EQ(run.err, "groundtruth " + args[0] + ": " + line + "\n");
    }
  }
}

}  // namespace
}  // namespace sample_test
