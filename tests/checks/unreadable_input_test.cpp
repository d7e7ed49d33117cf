// groundtruth on files that are no deliverable, on a twin that is missing or
// does not belong to its file, and with bad arguments to any verb: exit
// status 2, nothing on standard output, and one line on standard error that
// names the file or says what is wrong with the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
std::string cut(const std::string& name, const std::string& from, long size) {
  std::ifstream in(from, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t keep = size >= 0 ? static_cast<size_t>(size) : bytes.size() - static_cast<size_t>(-size);
  return process_scratch().write(name, bytes.substr(0, std::min(keep, bytes.size())));
}

struct Refused {
  std::string name;
  std::function<Args()> args;  // after the tool's path, the verb first
  std::string named;  // what the error line must mention; "" when nothing in particular
};

void PrintTo(const Refused& r, std::ostream* os) { *os << r.name; }

Args check(Args args) {
  args.insert(args.begin(), "check");
  return args;
}

const Pick kI386Static{.processor = Processor::i386, .linking = Linking::statically};
const Pick kI386Dynamic{.processor = Processor::i386, .linking = Linking::dynamically};
const Pick kX86_64Dynamic{.processor = Processor::x86_64, .linking = Linking::dynamically};
const Pick kReduced{.reduced = true};

std::vector<Refused> bad_check_inputs() {
  std::vector<Refused> out = {
      {"TextFile", [] { return check({process_scratch().write("notes.txt", "126 -39\n")}); }, "notes.txt"},
      {"EmptyFile", [] { return check({process_scratch().write("empty", "")}); }, "empty"},
      {"ElfMagicOnly", [] { return check({process_scratch().write("magic", "\x7f" "ELF")}); }, "magic"},
      {"MissingFile", [] { return check({"/nonexistent/sample"}); }, "/nonexistent/sample"},
      {"Directory", [] { return check({"/"}); }, "/"},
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
                     name});
    }
  }
  const Deliverable& stripped = deliverable(kX86_64Dynamic);
  const Deliverable& other_processor = deliverable(kI386Dynamic);
  const Deliverable& other_program = deliverable(kReduced);
  out.push_back({"TruncatedTwin",
                 [=] { return check({stripped.path, "--symbols", cut("twin-cut", *stripped.twin, -1)}); },
                 "twin-cut"});
  out.push_back({"MissingTwin", [=] { return check({stripped.path, "--symbols", "/nonexistent/twin"}); },
                 "/nonexistent/twin"});
  out.push_back({"TwinOfAnotherProcessor",
                 [=] { return check({stripped.path, "--symbols", other_processor.path}); }, other_processor.name});
  out.push_back({"TwinOfAnotherProgram", [=] { return check({stripped.path, "--symbols", *other_program.twin}); },
                 other_program.name + ".unstripped"});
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
      {"DescribeMissingFile", fixed({"describe", "/nonexistent/file"}), "/nonexistent/file: "},
      {"GraphUnknownOption", fixed({"graph", file, "--bogus"}), "groundtruth graph: unexpected argument '--bogus'"},
      {"GraphTwoFiles", fixed({"graph", file, file}), "unexpected argument"},
      {"DescribeWithStarts", fixed({"describe", file, "--starts", "list"}), "unexpected argument '--starts'"},
      {"ScoreWithoutStarts", fixed({"score", file}), "groundtruth score: no --starts LIST; usage: groundtruth score FILE"},
      {"ScoreStartsWithoutList", fixed({"score", file, "--starts"}), "unexpected argument '--starts'"},
      {"ScoreMissingList", fixed({"score", file, "--starts", "/nonexistent/list"}),
       "/nonexistent/list: cannot open the start list"},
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
}

INSTANTIATE_TEST_SUITE_P(BadInputs, ToolRefuses, testing::ValuesIn(bad_check_inputs()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(BadUsage, ToolRefuses, testing::ValuesIn(bad_usage()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
