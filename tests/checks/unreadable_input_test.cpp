// `groundtruth check` on files that are no deliverable, on a twin that does
// not belong to its file, and with bad arguments: exit status 2, nothing on
// standard output, and one line on standard error that names the file.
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
  out.push_back({"DeliverableOfNoSuchName",
                 [] { return std::vector<std::string>{path_of("sample-i386-static"), "--deliverable", "sample-arm"}; },
                 "sample-arm"});
  out.push_back({"DeliverableWithoutName",
                 [] { return std::vector<std::string>{path_of("sample-i386-static"), "--deliverable"}; }, ""});
  out.push_back({"DeliverableTwice",
                 [] {
                   return std::vector<std::string>{path_of("sample-i386-static"), "--deliverable", "sample-i386-static",
                                                   "--deliverable", "sample-i386-static"};
                 },
                 ""});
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

}  // namespace
}  // namespace sample_test
