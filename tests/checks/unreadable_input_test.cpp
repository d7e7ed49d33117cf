// `groundtruth check` on files that are no deliverable, on a twin that does
// not belong to its file, and with bad arguments: exit status 2, nothing on
// standard output, and one line on standard error that names the file.
// Every verb with hostile text in its arguments or start list, and with a
// standard output that takes nothing: the same, in one clean line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "check_run.h"
#include "deliverables.h"
#include "tool_run.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

class Scratch {
 public:
  Scratch() : dir_(fs::temp_directory_path() / ("groundtruth-input-" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // The first `size` bytes of a deliverable; a negative size counts from its end.
  std::string cut(const std::string& name, const std::string& from, long size) const {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t keep = size >= 0 ? static_cast<size_t>(size) : bytes.size() - static_cast<size_t>(-size);
    return write(name, bytes.substr(0, std::min(keep, bytes.size())));
  }

 private:
  fs::path dir_;
};

const Scratch& scratch() {
  static Scratch s;
  return s;
}

struct BadInput {
  std::string name;
  std::function<std::vector<std::string>()> args;  // after "check"
  std::string named;  // what the error line must mention; "" for usage errors
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

std::string path_of(const char* deliverable) { return sample_test::deliverable(deliverable).path(); }

std::vector<BadInput> bad_inputs() {
  std::vector<BadInput> out = {
      {"TextFile", [] { return std::vector<std::string>{scratch().write("notes.txt", "126 -39\n")}; }, "notes.txt"},
      {"EmptyFile", [] { return std::vector<std::string>{scratch().write("empty", "")}; }, "empty"},
      {"ElfMagicOnly", [] { return std::vector<std::string>{scratch().write("magic", "\x7f" "ELF")}; }, "magic"},
      {"MissingFile", [] { return std::vector<std::string>{"/nonexistent/sample"}; }, "/nonexistent/sample"},
      {"Directory", [] { return std::vector<std::string>{"/"}; }, "/"},
  };
  // Cut points: inside the ELF header, inside the program header table,
  // inside the first segment, halfway, and the last byte of the section
  // header table.
  struct Cut {
    const char* label;
    long size;
  };
  const Cut cuts[] = {{"Header", 40}, {"ProgramHeaders", 100}, {"FirstSegment", 1000}, {"Half", 0}, {"LastByte", -1}};
  for (const char* d : {"sample-i386-dynamic", "sample-x86_64-reduced-static"}) {
    for (const Cut& c : cuts) {
      std::string name = std::string(d) + "-cut-" + c.label;
      long size = c.size;
      bool stripped = sample_test::deliverable(d).stripped;
      std::string label = std::string("Truncated_") + (stripped ? "reduced_" : "i386_") + c.label;
      out.push_back({label,
                     [=] {
                       long keep = size;
                       if (c.size == 0) keep = static_cast<long>(fs::file_size(path_of(d)) / 2);
                       std::vector<std::string> args = {scratch().cut(name, path_of(d), keep)};
                       if (stripped) args.insert(args.end(), {"--symbols", path_of(d) + ".unstripped"});
                       return args;
                     },
                     name});
    }
  }
  out.push_back({"TruncatedTwin",
                 [] {
                   return std::vector<std::string>{
                       path_of("sample-x86_64-dynamic"), "--symbols",
                       scratch().cut("twin-cut", path_of("sample-x86_64-dynamic") + ".unstripped", -1)};
                 },
                 "twin-cut"});
  out.push_back({"TwinOfAnotherProcessor",
                 [] {
                   return std::vector<std::string>{path_of("sample-x86_64-dynamic"), "--symbols",
                                                   path_of("sample-i386-dynamic")};
                 },
                 "sample-i386-dynamic"});
  out.push_back({"TwinOfAnotherProgram",
                 [] {
                   return std::vector<std::string>{path_of("sample-x86_64-dynamic"), "--symbols",
                                                   path_of("sample-x86_64-reduced-static") + ".unstripped"};
                 },
                 "sample-x86_64-reduced-static.unstripped"});
  out.push_back({"NoFile", [] { return std::vector<std::string>{}; }, ""});
  out.push_back({"TwoFiles", [] { return std::vector<std::string>{path_of("sample-i386-static"), path_of("sample-i386-dynamic")}; }, ""});
  out.push_back({"SymbolsWithoutTwin", [] { return std::vector<std::string>{path_of("sample-x86_64-dynamic"), "--symbols"}; }, ""});
  out.push_back({"UnknownOption", [] { return std::vector<std::string>{path_of("sample-i386-static"), "--fast"}; }, ""});
  return out;
}

class CheckRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(CheckRefuses, WithStatusTwoAndOneLine) {
  const BadInput& input = GetParam();
  std::vector<std::string> args = input.args();
  args.insert(args.begin(), "check");
  CheckReport report = run_check(GROUNDTRUTH, args);
  EXPECT_EQ(report.exit_status, 2) << report.out << report.err;
  EXPECT_EQ(report.out, "");
  ASSERT_FALSE(report.err.empty());
  EXPECT_EQ(std::count(report.err.begin(), report.err.end(), '\n'), 1) << report.err;
  EXPECT_EQ(report.err.back(), '\n');
  if (!input.named.empty()) EXPECT_NE(report.err.find(input.named), std::string::npos) << report.err;
}

INSTANTIATE_TEST_SUITE_P(BadInputs, CheckRefuses, testing::ValuesIn(bad_inputs()),
                         [](const auto& info) { return info.param.name; });

TEST(CommandLine, UnknownVerbOrNoneIsOneLineAndStatusTwo) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"verify"}}) {
    CheckReport report = run_check(GROUNDTRUTH, args);
    EXPECT_EQ(report.exit_status, 2);
    EXPECT_EQ(report.out, "");
    EXPECT_EQ(std::count(report.err.begin(), report.err.end(), '\n'), 1) << report.err;
  }
}

// One run of the tool that must fail with one clean line on stderr: the
// whole argument list (verb included), and a phrase the line must hold.
struct ErrorLineCase {
  std::string name;
  std::function<std::vector<std::string>()> args;
  std::string says;
};

void PrintTo(const ErrorLineCase& c, std::ostream* os) { *os << c.name; }

// A copy of the stripped x86-64 deliverable whose entry point is 0: its
// entry code hands no `main` over, so no program function is found.
std::string without_entry(const std::string& name) {
  std::ifstream in(path_of("sample-x86_64-dynamic"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.replace(24, 8, std::string(8, '\0'));  // e_entry of an ELF64 header
  return scratch().write(name, bytes);
}

std::vector<ErrorLineCase> error_line_cases() {
  const std::string dyn = path_of("sample-i386-dynamic");
  auto score_list = [dyn](const std::string& list_name, const std::string& list) {
    return [=] { return std::vector<std::string>{"score", dyn, "--starts", scratch().write(list_name, list)}; };
  };
  return {
      {"NulInStartList", score_list("list-nul", std::string("0x40\0AB\n", 8)), "'0x40\\x00AB' is not an address"},
      {"EscapeAndBackspaceInStartList", score_list("list-escape", "0x40\x1b[31mX\x08\n"),
       "'0x40\\x1b[31mX\\x08' is not an address"},
      {"HugeFieldInStartList", score_list("list-huge", std::string(60 << 20, 'z') + "\n"),
       "62914360 of 62914560 bytes cut ...]"},
      {"NewlineInUnknownVerb", [] { return std::vector<std::string>{"ver\nb"}; }, "unknown verb 'ver\\x0ab'"},
      {"NewlineInUnknownArgument", [dyn] { return std::vector<std::string>{"check", dyn, "--x\ny"}; },
       "unexpected argument '--x\\x0ay'"},
      {"NewlineInStartListPath",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", "/nonexistent/a\nb"}; },
       "/nonexistent/a\\x0ab: cannot open the start list: No such file or directory"},
      {"NewlineInPathOfFileWithoutFunctions",
       [] {
         return std::vector<std::string>{"score", without_entry("no\nfunctions"), "--starts",
                                         scratch().write("list-one", "0x401150\n")};
       },
       "no\\x0afunctions: no program functions"},
      {"SymbolicLinkLoop",
       [] {
         fs::path loop = scratch().write("loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"check", loop.string()};
       },
       "loop: cannot open the file: Too many levels of symbolic links"},
      {"StartListSymbolicLinkLoop",
       [dyn] {
         fs::path loop = scratch().write("list-loop", "");
         fs::remove(loop);
         fs::create_symlink(loop, loop);
         return std::vector<std::string>{"score", dyn, "--starts", loop.string()};
       },
       "list-loop: cannot open the start list: Too many levels of symbolic links"},
      {"NameTooLong", [] { return std::vector<std::string>{"describe", "/tmp/" + std::string(300, 'n')}; },
       "cannot open the file: File name too long"},
      {"NotADirectoryOnTheWay", [dyn] { return std::vector<std::string>{"graph", dyn + "/x"}; },
       "sample-i386-dynamic/x: cannot open the file: Not a directory"},
      {"StartListNotADirectoryOnTheWay",
       [dyn] { return std::vector<std::string>{"score", dyn, "--starts", dyn + "/x"}; },
       "sample-i386-dynamic/x: cannot open the start list: Not a directory"},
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
  ToolRun run = run_tool(GROUNDTRUTH, GetParam().args());
  EXPECT_EQ(run.exit_status, 2) << run.err.substr(0, 400);
  EXPECT_EQ(run.out, "");
  expect_one_clean_line(run.err);
  EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(HostileText, ErrorLine, testing::ValuesIn(error_line_cases()),
                         [](const auto& info) { return info.param.name; });

// Every verb's output must reach standard output, or the run fails: with
// stdout on a full device or closed, exit status 2 and one line that says
// why, also for a check whose verdict (here a failing one) went nowhere.
TEST(WriteErrors, EveryVerbFailsWhenItsOutputCannotBeWritten) {
  const std::string dyn = path_of("sample-i386-dynamic");
  const std::string stripped = path_of("sample-x86_64-dynamic");
  const std::string list = scratch().write("list-fde", "0x8049000\n");
  const std::vector<std::vector<std::string>> runs = {
      {"check", dyn},
      {"check", stripped},  // without its twin, the properties that need names fail: status 1
      {"describe", path_of("sample-i386-static")},
      {"graph", dyn},
      {"score", dyn, "--starts", list},
  };
  ASSERT_EQ(run_tool(GROUNDTRUTH, {"check", stripped}).exit_status, 1);
  struct Sink {
    const char* redirect;
    const char* reason;
  };
  for (const Sink& sink : {Sink{">/dev/full", "No space left on device"}, Sink{">&-", "Bad file descriptor"}}) {
    for (const auto& args : runs) {
      SCOPED_TRACE(args[0] + " " + args[1] + " " + sink.redirect);
      std::vector<std::string> shell = {"-c", std::string("exec \"$0\" \"$@\" ") + sink.redirect, GROUNDTRUTH};
      shell.insert(shell.end(), args.begin(), args.end());
      ToolRun run = run_tool("/bin/sh", shell);
      EXPECT_EQ(run.exit_status, 2) << run.err;
      expect_one_clean_line(run.err);
      EXPECT_NE(run.err.find("groundtruth " + args[0] + ": cannot write to standard output: " + sink.reason),
                std::string::npos)
          << run.err;
    }
  }
}

}  // namespace
}  // namespace sample_test
