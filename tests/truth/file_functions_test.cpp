// The manifest's file_functions against readelf: with symbols (the file's own
// or its twin's), every FUNC and IFUNC symbol of `readelf -sW` that lies in a
// section `readelf -SW` flags executable, one function per start with every
// name there and the largest size; a stripped file alone, every call-frame
// entry of `readelf --debug-dump=frames` in such a section. Then score
// --scope file of those lists is perfect, and a list of the program's
// functions alone finds only them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <sstream>

#include "deliverables.h"
#include "file_view.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"

namespace sample_test {
namespace {

using nlohmann::json;

// One function as readelf reports it, with end exclusive. A symbol of size zero has end equal to
// start, and names stays empty when the entry comes from call frames.
struct Expected {
  uint64_t start = 0, end = 0;
  std::vector<std::string> names;
};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Throws on a failing exit status, so a test stops there instead of comparing against an empty
// list.
std::string readelf_output(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {READELF};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("readelf failed: " + r.err);
  return r.out;
}

// Section index -> whether its flags hold X, from "  [ 6] .text PROGBITS ... AX ...".
std::map<int, std::pair<uint64_t, uint64_t>> executable_sections(const std::string& path) {
  std::map<int, std::pair<uint64_t, uint64_t>> out;
  for (const std::string& line : split_lines(readelf_output({"-SW", path}))) {
    auto open = line.find('['), close = line.find(']');
    if (open == std::string::npos || close == std::string::npos || line.find("NOBITS") != std::string::npos) continue;
    std::vector<std::string> w = words(line.substr(close + 1));
    if (w.size() < 7 || w[1] == "Name") continue;
    // After the bracket the words are name, type, address, offset, size, entry size and flags. A
    // section without flags has its link number in this place, which is digits and so holds no X.
    const std::string& flags = w[6];
    if (flags.find('X') == std::string::npos) continue;
    // The pair is address and size, not address and end, both printed in hex without a prefix. The
    // index is decimal, and stoi skips the blank in "[ 6]".
    out[std::stoi(line.substr(open + 1, close - open - 1))] = {std::stoull(w[2], nullptr, 16), std::stoull(w[4], nullptr, 16)};
  }
  return out;
}

// "   372: 08049610     0 FUNC    LOCAL  DEFAULT    6 deregister_tm_clones", from .symtab only.
std::vector<Expected> from_readelf_symbols(const std::string& path) {
  const auto sections = executable_sections(path);
  std::map<uint64_t, Expected> by_start;
  bool in_symtab = false;
  for (const std::string& line : split_lines(readelf_output({"-sW", path}))) {
    // Each table's heading switches this on or off, so rows of .dynsym are passed over whichever
    // table is printed first.
    if (line.starts_with("Symbol table ")) in_symtab = line.find("'.symtab'") != std::string::npos;
    std::vector<std::string> w = words(line);
    if (!in_symtab || w.size() < 8 || (w[3] != "FUNC" && w[3] != "IFUNC")) continue;
    // UND and ABS are tested before stoi because they are words in the section column, and stoi
    // would throw on them.
    if (w[6] == "UND" || w[6] == "ABS" || !sections.contains(std::stoi(w[6]))) continue;
    // The value is hex without a prefix. Base 0 lets the size be decimal or, as readelf prints
    // large sizes, hex with 0x.
    uint64_t value = std::stoull(w[1], nullptr, 16), size = std::stoull(w[2], nullptr, 0);
    Expected& e = by_start[value];
    e.start = value;
    // Aliases share a start and the largest size wins: sizes 0 and 0x20 at 0x1000 give an end of
    // 0x1020.
    e.end = std::max(e.end, value + size);
    // A name is added once, in readelf's order. The order matters because expect_functions
    // compares the name lists as vectors.
    if (std::find(e.names.begin(), e.names.end(), w[7]) == e.names.end()) e.names.push_back(w[7]);
  }
  std::vector<Expected> out;
  // The map hands entries out by rising start, the order expect_functions relies on when it pairs
  // entries by index.
  for (auto& [start, e] : by_start) out.push_back(e);
  return out;
}

// Builds the expected list when there are no symbols to go by. The ranges come from the view's
// fdes, read from readelf's frame dump, and names are left empty.
std::vector<Expected> from_readelf_frames(const std::string& path) {
  const auto sections = executable_sections(path);
  FileView view = read_file_view(path, std::nullopt);
  std::map<uint64_t, Expected> by_start;
  for (const PcRange& r : view.fdes) {
    bool executable = false;
    for (const auto& [index, range] : sections)
      executable = executable || (r.start >= range.first && r.start < range.first + range.second);
    // Empty ranges are dropped here, unlike symbols of size zero, which from_readelf_symbols
    // keeps.
    if (!executable || r.end == r.start) continue;
    Expected& e = by_start[r.start];
    e.start = r.start;
    // Entries that repeat a start are merged into one that reaches to the furthest end.
    e.end = std::max(e.end, r.end);
  }
  std::vector<Expected> out;
  for (auto& [start, e] : by_start) out.push_back(e);
  return out;
}

// Runs the describe command and parses its standard output as JSON. A failing run throws with the
// tool's error text, before any parsing.
json describe_file(const std::vector<std::string>& file_args) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  argv.insert(argv.end(), file_args.begin(), file_args.end());
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("describe failed: " + r.err);
  return json::parse(r.out);
}

void expect_functions(const json& listed, const std::vector<Expected>& expected) {
  // The sizes must agree before the loop indexes both lists. A fatal failure leaves only this
  // helper, so the calling test goes on with its later checks.
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(hex(expected[i].start));
    EXPECT_EQ(listed[i].at("start"), expected[i].start);
    EXPECT_EQ(listed[i].at("end"), expected[i].end);
    EXPECT_EQ(listed[i].at("names").get<std::vector<std::string>>(), expected[i].names);
  }
}

class WholeFileFunctions : public testing::TestWithParam<Deliverable> {};

TEST_P(WholeFileFunctions, AreReadelfsFunctionSymbols) {
  const Deliverable& d = GetParam();
  json m = describe_file(file_arguments(d));
  const json& f = m.at("file_functions");
  EXPECT_EQ(f.at("from"), d.twin ? "twin's symbol table" : "symbol table");
  // The expected symbols are read from the twin when there is one, matching the source that the
  // "from" field must name.
  std::vector<Expected> expected = from_readelf_symbols(d.twin.value_or(d.path));
  expect_functions(f.at("functions"), expected);
  // The program's functions are marked, and are the manifest's functions.
  std::vector<uint64_t> program, starts;
  for (const auto& fn : f.at("functions"))
    if (fn.at("program").get<bool>()) program.push_back(fn.at("start"));
  // Both lists are compared in the order the manifest gives them, so a marked function that is
  // missing, extra or out of place fails the test.
  for (const auto& fn : m.at("functions")) starts.push_back(fn.at("start"));
  EXPECT_EQ(program, starts);
  // Far more functions than the program's: the C library's on a static file.
  EXPECT_GT(expected.size(), d.linking == Linking::statically ? 500u : starts.size());
}

// Runs on the deliverables selected as stripped. The test passes only the file's own path to
// describe, leaving any twin out, so the function list has to come from call frames.
class StrippedFileFunctions : public testing::TestWithParam<Deliverable> {};

TEST_P(StrippedFileFunctions, AloneAreItsCallFrameEntries) {
  const Deliverable& d = GetParam();
  json m = describe_file({d.path});
  EXPECT_EQ(m.at("file_functions").at("from"), "call-frame entries");
  expect_functions(m.at("file_functions").at("functions"), from_readelf_frames(d.path));
}

// Scored in the file scope, readelf's own lists are perfect; the program's
// functions alone find only themselves, and the report says which scope.
TEST_P(WholeFileFunctions, ScoreInTheFileScope) {
  const Deliverable& d = GetParam();
  std::vector<Expected> expected = from_readelf_symbols(d.twin.value_or(d.path));
  json m = describe_file(file_arguments(d));
  std::string starts, ranges, program_starts;
  std::size_t sized = 0;
  for (const Expected& e : expected) {
    // names.front() has an element for every entry, since from_readelf_symbols adds a name
    // whenever it creates one.
    starts += hex(e.start) + " " + e.names.front() + "\n";
    // Only functions with a size go into the ranges list. The count is kept apart because the
    // ranges score is checked against it and not against all expected functions.
    if (e.end > e.start) ranges += hex(e.start) + " " + hex(e.end) + "\n", ++sized;
  }
  for (const auto& fn : m.at("functions")) program_starts += hex(fn.at("start")) + "\n";
  ScratchFolder scratch;
  // Writes both lists to the scratch folder and scores them in the file scope. The two calls use
  // the same file names, one after the other. A wrong exit status is recorded without stopping,
  // and output that is not JSON then throws in the parse.
  auto score = [&](const std::string& starts_list, const std::string& ranges_list) {
    std::vector<std::string> argv = {GROUNDTRUTH, "score"};
    for (const std::string& a : file_arguments(d)) argv.push_back(a);
    for (const std::string& a : {"--scope", "file", "--json", "--starts"}) argv.push_back(a);
    argv.push_back(scratch.write("starts", starts_list));
    argv.push_back("--ranges");
    argv.push_back(scratch.write("ranges", ranges_list));
    ProcessRun r = run_process(argv);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return json::parse(r.out);
  };
  json all = score(starts, ranges);
  EXPECT_EQ(all.at("starts").at("true_positives"), expected.size());
  EXPECT_EQ(all.at("starts").at("f1"), 1.0);
  EXPECT_EQ(all.at("starts").at("scope"), "file");
  EXPECT_EQ(all.at("ranges").at("true_positives"), sized);
  EXPECT_EQ(all.at("ranges").at("f1"), 1.0);
  json program = score(program_starts, "");
  EXPECT_EQ(program.at("starts").at("true_positives"), m.at("functions").size());
  // Every function outside the program's counts as missed: with 600 expected and 10 in the
  // program, 10 are true positives and 590 false negatives.
  EXPECT_EQ(program.at("starts").at("false_negatives"), expected.size() - m.at("functions").size());
  EXPECT_EQ(program.at("starts").at("false_positives"), 0);
}

// The parameter's name, passed through test_name, labels each case in place of the default index.
INSTANTIATE_TEST_SUITE_P(Deliverables, WholeFileFunctions, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileFunctions, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
