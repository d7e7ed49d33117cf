// groundtruth on files that are no deliverable, on a twin that is missing or
// does not belong to its file, on score's lists that cannot be read or hold
// a bad line, and with bad arguments to any verb: exit status 2, nothing on
// standard output, and one line on standard error that names the file at
// fault or says what is wrong with the command line. Every verb with hostile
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
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"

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

struct Refused {
  std::string name;
  std::function<Args()> args;  // after the tool's path, the verb first
  std::string named;  // what the error line must mention; "" when nothing in particular
  // The file at fault, which the line must begin with after the verb: "FILE"
  // for the file (the verb's first argument), or the option whose value it
  // is ("--symbols", "--edges"); "" for a line about the command line.
  std::string at_fault = "";
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

Args check(Args args) {
  args.insert(args.begin(), "check");
  return args;
}


std::vector<Refused> bad_check_inputs() {
  std::vector<Refused> out = {
      {"TextFile", [] { return check({process_scratch().write("notes.txt", "126 -39\n")}); }, "notes.txt", "FILE"},
      {"EmptyFile", [] { return check({process_scratch().write("empty", "")}); }, "empty", "FILE"},
      {"ElfMagicOnly", [] { return check({process_scratch().write("magic", "\x7f" "ELF")}); }, "magic", "FILE"},
      {"MissingFile", [] { return check({"/nonexistent/sample"}); }, "/nonexistent/sample", "FILE"},
      {"Directory", [] { return check({"/"}); }, "/", "FILE"},
  };
  // Cut points: inside the ELF header, inside the program header table,
  // inside the first segment, halfway, and the last byte of the section
  // header table.
  struct Cut {
    const char* label;
    long size;
  };
  const Cut cuts[] = {{"Header", 40}, {"ProgramHeaders", 100}, {"FirstSegment", 1000}, {"Half", 0}, {"LastByte", -1}};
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
                     name, "FILE"});
    }
  }
  const Deliverable& stripped = deliverable(kX86_64Dynamic);
  const Deliverable& other_processor = deliverable(kI386Dynamic);
  const Deliverable& other_program = deliverable(kReduced);
  out.push_back({"TruncatedTwin",
                 [=] { return check({stripped.path, "--symbols", cut("twin-cut", *stripped.twin, -1)}); },
                 "twin-cut", "--symbols"});
  out.push_back({"MissingTwin", [=] { return check({stripped.path, "--symbols", "/nonexistent/twin"}); },
                 "/nonexistent/twin", "--symbols"});
  out.push_back({"TwinOfAnotherProcessor",
                 [=] { return check({stripped.path, "--symbols", other_processor.path}); }, other_processor.name,
                 "--symbols"});
  out.push_back({"TwinOfAnotherProgram", [=] { return check({stripped.path, "--symbols", *other_program.twin}); },
                 other_program.name + ".unstripped", "--symbols"});
  out.push_back({"TwinOfAnotherBuild",
                 [=] { return check({stripped.path, "--symbols", other_comment("twin-other-build", *stripped.twin)}); },
                 "is not the twin of " + stripped.path + ": their .comment differs", "--symbols"});
  // The stripped file as its own twin: it has no symbols to give.
  out.push_back({"StrippedFileAsItsOwnTwin", [=] { return check({stripped.path, "--symbols", stripped.path}); },
                 "has no symbols of the program's functions", "--symbols"});
  const Deliverable& any = deliverable(kI386Static);
  out.push_back({"NoFile", [] { return check({}); }, ""});
  out.push_back({"TwoFiles", [=] { return check({any.path, other_processor.path}); }, ""});
  out.push_back({"SymbolsWithoutTwin", [=] { return check({stripped.path, "--symbols"}); }, ""});
  out.push_back({"DeliverableOfNoSuchName", [=] { return check({any.path, "--deliverable", "sample-arm"}); },
                 "sample-arm"});
  out.push_back({"DeliverableWithoutName", [=] { return check({any.path, "--deliverable"}); }, ""});
  out.push_back({"DeliverableTwice",
                 [=] { return check({any.path, "--deliverable", any.name, "--deliverable", any.name}); }, ""});
  out.push_back({"UnknownOption", [=] { return check({any.path, "--fast"}); }, ""});
  return out;
}

// The other verbs' command lines, and none at all.
std::vector<Refused> bad_usage() {
  const std::string file = deliverable(kI386Dynamic).path;
  auto fixed = [](Args args) { return [=] { return args; }; };
  return {
      {"NoVerb", fixed({}), ""},
      {"UnknownVerb", fixed({"verify"}), ""},
      {"DescribeWithoutFile", fixed({"describe"}),
       "groundtruth describe: no file; usage: groundtruth describe FILE [--symbols TWIN]"},
      {"DescribeMissingFile", fixed({"describe", "/nonexistent/file"}), "cannot open the file", "FILE"},
      {"GraphUnknownOption", fixed({"graph", file, "--bogus"}), "groundtruth graph: unexpected argument '--bogus'"},
      {"GraphTwoFiles", fixed({"graph", file, file}), "unexpected argument"},
      {"DescribeWithStarts", fixed({"describe", file, "--starts", "list"}), "unexpected argument '--starts'"},
      {"ScoreWithoutList", fixed({"score", file}),
       "groundtruth score: no list to score (--starts LIST, --ranges LIST, ..., or --lists DIR); usage: groundtruth score FILE"},
      {"ScoreStartsWithoutList", fixed({"score", file, "--starts"}), "unexpected argument '--starts'"},
      {"ScoreEdgesWithoutList", fixed({"score", file, "--edges"}), "unexpected argument '--edges'"},
      {"ScoreOneCategoryTwice", fixed({"score", file, "--instructions", "a", "--instructions", "b"}),
       "unexpected argument '--instructions'"},
      {"ScoreRangesWithoutAnyList", fixed({"score", file, "--ranges"}),
       "--ranges without a list needs --starts LIST of ranges"},
      {"ScoreBlocksWithoutList", fixed({"score", file, "--blocks", "--json"}), "unexpected argument '--blocks'"},
      {"ScoreUnknownScope", fixed({"score", file, "--scope", "everything", "--starts", "a"}),
       "--scope is program or file, not 'everything'"},
      {"ScoreTwoListsFromStandardInput", fixed({"score", file, "--starts", "-", "--blocks", "-"}),
       "only one list can be read from standard input ('-')"},
      {"ScoreUnknownReading", fixed({"score", file, "--reading", "optimistic", "--starts", "a"}),
       "--reading is sound or run-time, not 'optimistic'"},
      {"ScorePageToStandardOutput", fixed({"score", file, "--starts", "a", "--html", "-"}),
       "--html takes the file to write the page to; standard output holds the report"},
      {"ScoreJsonAndCsv", fixed({"score", file, "--lists", "a", "--json", "--csv"}), "unexpected argument '--csv'"},
      {"ScoreListsAndAList", fixed({"score", file, "--lists", "a", "--starts", "b"}),
       "--lists DIR takes the lists DIR holds, and no other"},
      {"ScoreListsOfAFile", fixed({"score", file, "--lists", "/"}), "is not a folder of deliverables", "FILE"},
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
       "cannot open the starts list: No such file or directory", "--starts"},
      {"ScoreMissingJumpTableList", [=] { return Args{"score", d.path, "--jump-tables", "/nonexistent/list"}; },
       "cannot open the jump-tables list", "--jump-tables"},
      {"ScoreListIsADirectory",
       [=] { return Args{"score", d.path, "--starts", starts(), "--edges", process_scratch().dir().string()}; },
       "the edges list is not a regular file", "--edges"},
      {"ScoreThirdListMissing",
       [=] { return Args{"score", d.path, "--starts", empty(), "--ranges", ranges(), "--edges", "/nonexistent/e"}; },
       "cannot open the edges list", "--edges"},
      {"ScoreBadLineInTheThirdList",
       [=] {
         return Args{"score", d.path, "--starts", empty(), "--ranges", ranges(), "--edges",
                     list("bad-edges", "0x8049180 0x80491a0\n\n0x8049180\n")};
       },
       "line 3: expected a caller's start and a callee's start, found 1 address", "--edges"},
      {"ScoreRangeEndsBeforeItStarts",
       [=] { return Args{"score", d.path, "--ranges", list("backward", "0x8049180 0x80491a0\n0x80491a0 0x8049180\n")}; },
       "line 2: end 0x8049180 is not after start 0x80491a0", "--ranges"},
      // The old form: the starts list holds ranges, and is named as such.
      {"ScoreOldFormStartsListOfStarts", [=] { return Args{"score", d.path, "--starts", starts(), "--ranges"}; },
       "line 1: expected a start and an end, found 1 address", "--starts"},
      {"ScoreTwinMissing",
       [=] { return Args{"score", stripped.path, "--symbols", "/nonexistent/twin", "--starts", starts()}; },
       "cannot open the file", "--symbols"},
      {"ScoreFileWithoutFunctions", [=] { return Args{"score", without_entry("no-functions"), "--starts", starts()}; },
       "no program functions found to score against", "FILE"},
      {"ScoreUtf16List", [=] { return Args{"score", d.path, "--starts", list("utf16-starts", std::string("\xff\xfe" "0\0x\0" "1\0\n\0", 10))}; },
       "is UTF-16 text (it starts with a UTF-16 byte-order mark): save it as ASCII or UTF-8", "--starts"},
      // The page is written after the lists are read: over one, it would lose it.
      {"ScorePageOverItsList", [=] { return Args{"score", d.path, "--starts", starts(), "--html", starts()}; },
       "which the run reads: the page would be written over it", "--html"},
      {"ScorePageInNoFolder", [=] { return Args{"score", d.path, "--starts", starts(), "--html", "/nonexistent/page.html"}; },
       "cannot write the page: No such file or directory", "--html"},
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
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(run.err.back(), '\n');
  if (!refused.named.empty()) {
    EXPECT_NE(run.err.find(refused.named), std::string::npos) << run.err;
  }
  if (!refused.at_fault.empty()) {
    std::string file = refused.at_fault == "FILE" ? argv.at(2) : "";
    for (size_t i = 2; i + 1 < argv.size(); ++i)
      if (argv[i] == refused.at_fault) file = argv[i + 1];
    ASSERT_FALSE(file.empty()) << "no " << refused.at_fault << " among the arguments";
    EXPECT_TRUE(run.err.starts_with("groundtruth " + argv[1] + ": " + file + ": ")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(BadInputs, ToolRefuses, testing::ValuesIn(bad_check_inputs()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BadUsage, ToolRefuses, testing::ValuesIn(bad_usage()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BadLists, ToolRefuses, testing::ValuesIn(bad_lists()),
                         [](const auto& info) { return test_name(info.param.name); });

// One run of the tool that must fail with one clean line on stderr: the
// whole argument list (verb included), a phrase the line must hold, and the
// run's limits.
struct ErrorLineCase {
  std::string name;
  std::function<std::vector<std::string>()> args;
  std::string says;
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
      {"NulInStartList", score_list("list-nul", std::string("0x40\0AB\n", 8)), "'0x40\\x00AB' is not an address"},
      {"EscapeAndBackspaceInStartList", score_list("list-escape", "0x40\x1b[31mX\x08\n"),
       "'0x40\\x1b[31mX\\x08' is not an address"},
      // Made when the case runs: every process of this test program would
      // otherwise build (and copy) the 60 MiB list.
      {"HugeFieldInStartList",
       [dyn] {
         return std::vector<std::string>{"score", dyn, "--starts",
                                         process_scratch().write("list-huge", std::string(60 << 20, 'z') + "\n")};
       },
       "62914360 of 62914560 bytes cut ...]"},
      {"NewlineInUnknownVerb", [] { return std::vector<std::string>{"ver\nb"}; }, "unknown verb 'ver\\x0ab'"},
      {"NewlineInUnknownArgument", [dyn] { return std::vector<std::string>{"check", dyn, "--x\ny"}; },
       "unexpected argument '--x\\x0ay'"},
      {"NewlineInStartListPath",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", "/nonexistent/a\nb"}; },
       "/nonexistent/a\\x0ab: cannot open the starts list: No such file or directory"},
      {"NewlineInPathOfFileWithoutFunctions",
       [] {
         return std::vector<std::string>{"score", without_entry("no\nfunctions"), "--starts",
                                         process_scratch().write("list-one", "0x401150\n")};
       },
       "no\\x0afunctions: no program functions"},
      {"SymbolicLinkLoop",
       [] {
         fs::path loop = process_scratch().write("loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"check", loop.string()};
       },
       "loop: cannot open the file: Too many levels of symbolic links"},
      {"StartListSymbolicLinkLoop",
       [dyn] {
         fs::path loop = process_scratch().write("list-loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"score", dyn, "--starts", loop.string()};
       },
       "list-loop: cannot open the starts list: Too many levels of symbolic links"},
      {"NameTooLong", [] { return std::vector<std::string>{"describe", "/tmp/" + std::string(300, 'n')}; },
       "cannot open the file: File name too long"},
      {"NotADirectoryOnTheWay", [dyn] { return std::vector<std::string>{"graph", dyn + "/x"}; },
       dyn_name + "/x: cannot open the file: Not a directory"},
      {"StartListNotADirectoryOnTheWay",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", dyn + "/x"}; },
       dyn_name + "/x: cannot open the starts list: Not a directory"},
      // A failure that is no file's fault, here memory that runs out while a
      // list of 60 MiB is read into 64 MiB of address space (the tool reads
      // the file in about 20): still one line, after the verb.
      {"OutOfMemory",
       [dyn] {
         return std::vector<std::string>{"score", dyn, "--starts",
                                         process_scratch().write("list-blank", std::string(60 << 20, '\n'))};
       },
       "groundtruth score: std::bad_alloc", RunOptions{.address_space = rlim_t{64} << 20}},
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
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err.substr(0, 400);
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
