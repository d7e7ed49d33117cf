// `groundtruth score` and `groundtruth graph` on every deliverable, with start
// lists made from the symbol tables (the file's own or its twin's).
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "deliverables.h"
#include "file_view.h"
#include "manifest_disagreements.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

namespace sample_test {
namespace {

// Each verb run's whole text (whole_output.h).
const std::string kExpected = EXPECTED_VERB_OUTPUTS;

bool is_reduced(const ElfView& view) { return !view.symbols.contains("VariableNumberArgs"); }

struct ListedStart {
  std::string name;
  uint64_t start, end;
};

// The program's functions as the symbol table gives them.
std::vector<ListedStart> symbol_starts(const ElfView& view) {
  std::vector<ListedStart> out;
  for (const auto& p : program_functions(is_reduced(view))) {
    const SymbolEntry& s = view.symbols.at(p.name);
    out.push_back({p.name, s.value, s.value + s.size});
  }
  return out;
}

// "groundtruth VERB FILE [--symbols TWIN] MORE..." under the runner's limits.
ProcessRun groundtruth(const std::string& verb, const Deliverable& d, const std::vector<std::string>& more = {}) {
  std::vector<std::string> argv = {GROUNDTRUTH, verb};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  argv.insert(argv.end(), more.begin(), more.end());
  return run_process(argv);
}

ProcessRun score(const Deliverable& d, const std::string& list_text, const std::vector<std::string>& more = {}) {
  ScratchFolder scratch;
  std::vector<std::string> args = {"--starts", scratch.write("starts", list_text)};
  args.insert(args.end(), more.begin(), more.end());
  return groundtruth("score", d, args);
}

void expect_lines(const std::string& report, const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    EXPECT_NE(report.find(line + "\n"), std::string::npos) << "missing \"" << line << "\" in:\n" << report;
}

class Verbs : public testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override { view_ = read_elf_view(GetParam().path, GetParam().twin); }
  ElfView view_;
};

TEST_P(Verbs, ScoreOfTheSymbolStartsIsPerfect) {
  auto starts = symbol_starts(view_);
  std::string list = "\n" + hex(view_.symbols.at("_start").value) + "\n";  // start-up code: ignored
  for (const auto& s : starts) list += std::to_string(s.start) + "\n";
  ProcessRun r = score(GetParam(), list);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_TRUE(is_expected_output(r, kExpected));
  expect_lines(r.out, {"true positives:  " + std::to_string(starts.size()), "false positives: 0",
                       "false negatives: 0", "F1:        1.0000", "ignored (outside the scored range): 1"});
  EXPECT_EQ(r.out.find("missed"), std::string::npos) << r.out;
}

TEST_P(Verbs, ScoreNamesTheMissAndTheFalseStart) {
  auto starts = symbol_starts(view_);
  std::string list;
  const ListedStart* missing = nullptr;
  const ListedStart* data_in_text = nullptr;
  for (const auto& s : starts) {
    if (s.name == "TailCallee") missing = &s;
    else list += hex(s.start) + "\n";
    if (s.name == "DataInText") data_in_text = &s;
  }
  ASSERT_TRUE(missing && data_in_text);
  uint64_t number = view_.symbols.at("number").value;
  list += hex(data_in_text->start + 3) + "\n" + hex(number) + "\n";
  ProcessRun r = score(GetParam(), list);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_TRUE(is_expected_output(r, kExpected));
  expect_lines(r.out, {"true positives:  " + std::to_string(starts.size() - 1), "false positives: 2",
                       "false negatives: 1", "missed: " + hex(missing->start) + " TailCallee",
                       "false: " + hex(data_in_text->start + 3) + " inside DataInText +0x3",
                       "false: " + hex(number) + " in number +0x0",
                       "scope program: " + hex(starts.front().start) + ".." + hex(number + 20) +
                           " (first function start to the end of number)"});
}

// The old form (--starts LIST --ranges) reads ranges from the starts list; a
// range counts only with both ends right, and a wrong end says by how much.
TEST_P(Verbs, ScoreWithRangesNamesTheWrongEnd) {
  auto starts = symbol_starts(view_);
  std::string list;
  for (const auto& s : starts) list += hex(s.start) + " " + hex(s.name == "main" ? s.end + 1 : s.end) + "\n";
  list += hex(starts[1].start) + " " + hex(starts[1].start) + "\n";  // zero length: ignored
  ProcessRun r = score(GetParam(), list, {"--ranges"});
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_TRUE(is_expected_output(r, kExpected));
  expect_lines(r.out, {"ranges:", "true positives:  " + std::to_string(starts.size() - 1), "false positives: 1",
                       "false negatives: 1", "ignored (outside the scored range): 1",
                       "right starts with a wrong end: 1",
                       "wrong end: " + hex(starts[0].start) + " main listed " + hex(starts[0].end + 1) +
                           ", ends at " + hex(starts[0].end) + " (+1 bytes)"});
}

// Lists made wrong the way tools make them wrong: file offsets, addresses
// at a position-independent load base. Each scores nothing, and the report
// names the offset and its cause.
TEST_P(Verbs, ScoreDiagnosesAShiftedList) {
  const Deliverable& d = GetParam();
  const bool x86_64 = d.processor == Processor::x86_64;
  const uint64_t base = x86_64 ? 0x400000 : 0x8048000;  // the fixed base, where the first segment maps offset 0
  const uint64_t pie = x86_64 ? 0x555555554000 : 0x56555000;
  struct Shift {
    const char* option;
    uint64_t (*shift)(uint64_t address, uint64_t base, uint64_t pie);
    std::string cause;
  };
  const Shift shifts[] = {
      {"--starts", [](uint64_t a, uint64_t b, uint64_t) { return a - b; }, "the list holds file offsets, not addresses"},
      {"--non-returning", [](uint64_t a, uint64_t b, uint64_t p) { return a - b + p; },
       "the list's addresses are at a position-independent load base " + hex(pie) + ", but the file loads at its fixed base " +
           hex(base)},
  };
  for (const Shift& s : shifts) {
    SCOPED_TRACE(s.option);
    std::string list;
    for (const auto& f : symbol_starts(view_))
      if (std::string(s.option) == "--starts" || f.name.starts_with("NonReturnCall"))
        list += hex(s.shift(f.start, base, pie)) + "  " + f.name + "\n";
    ScratchFolder scratch;
    ProcessRun r = groundtruth("score", GetParam(), {s.option, scratch.write("shifted", list)});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(is_expected_output(r, kExpected, std::string(s.option).substr(2)));
    expect_lines(r.out, {"true positives:  0"});
    EXPECT_NE(r.out.find("diagnosis: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(": " + s.cause), std::string::npos) << r.out;
  }
}

TEST_P(Verbs, ScoreRejectsAMalformedLine) {
  ProcessRun r = score(GetParam(), "0x401000\n\n0x40zz00\n");
  EXPECT_TRUE(is_expected_output(r, kExpected));
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.err.find("line 3: '0x40zz00' is not an address"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("true positives"), std::string::npos) << r.out;
}

// Every block listed with its start and the highest address as its end: each
// end is scored, and each is wrong (that end is no "start alone").
TEST_P(Verbs, ScoreOfBlocksEndingAtTheHighestAddressHasEveryEndWrong) {
  ProcessRun manifest = groundtruth("describe", GetParam());
  ASSERT_EQ(manifest.exit_status, 0) << manifest.err;
  const nlohmann::json m = nlohmann::json::parse(manifest.out);
  std::string list;
  for (const auto& b : m.at("blocks")) list += hex(b.at("start")) + " 0xffffffffffffffff\n";
  ScratchFolder scratch;
  ProcessRun r = groundtruth("score", GetParam(), {"--blocks", scratch.write("blocks", list)});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(is_expected_output(r, kExpected));
  const std::string blocks = std::to_string(m.at("blocks").size());
  expect_lines(r.out, {"true positives:  0", "false positives: " + blocks, "false negatives: " + blocks,
                       "right starts with a wrong end: " + blocks});
}

// Each transfer the manifest lists is an edge of the graph, and Graphviz reads it.
TEST_P(Verbs, GraphHasAnEdgePerTransferAndRenders) {
  ProcessRun manifest = groundtruth("describe", GetParam());
  ASSERT_EQ(manifest.exit_status, 0) << manifest.err;
  ProcessRun graph = groundtruth("graph", GetParam());
  ASSERT_EQ(graph.exit_status, 0) << graph.err;
  EXPECT_TRUE(is_expected_output(graph, kExpected));
  std::set<std::string> expected, drawn;
  const nlohmann::json parsed = nlohmann::json::parse(manifest.out);
  for (const auto& t : parsed.at("transfers"))
    expected.insert("\"" + t.at("from").get<std::string>() + "\" -> \"" + t.at("to").get<std::string>() + "\"");
  for (const auto& line : split_lines(graph.out)) {
    auto arrow = line.find(" [");
    if (line.find("\"legend: ") != std::string::npos) continue;
    if (line.find(" -> ") != std::string::npos && arrow != std::string::npos)
      drawn.insert(line.substr(line.find('"'), arrow - line.find('"')));
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(drawn, expected);

  ScratchFolder scratch;
  ProcessRun rendered = run_process({DOT, "-Tsvg", scratch.write("graph.dot", graph.out)});
  EXPECT_EQ(rendered.exit_status, 0) << rendered.err;
  EXPECT_NE(rendered.out.find("<svg"), std::string::npos);
}

// One function's blocks: an edge per successor of each block the manifest
// lists, to a block, the return or the function tail-jumped to; Graphviz
// reads it. Every function of the file, by name.
TEST_P(Verbs, GraphOfAFunctionHasAnEdgePerSuccessor) {
  ProcessRun manifest = groundtruth("describe", GetParam());
  ASSERT_EQ(manifest.exit_status, 0) << manifest.err;
  const nlohmann::json m = nlohmann::json::parse(manifest.out);
  std::map<uint64_t, std::string> names;
  for (const auto& f : m.at("functions")) names[f.at("start")] = f.at("name");
  for (const auto& [start, name] : names) {
    SCOPED_TRACE(name);
    ProcessRun graph = groundtruth("graph", GetParam(), {"--function", name});
    ASSERT_EQ(graph.exit_status, 0) << graph.err;
    EXPECT_TRUE(is_expected_output(graph, kExpected, name));
    std::multiset<std::string> expected, drawn;
    for (const auto& b : m.at("blocks")) {
      if (b.at("function") != name) continue;
      for (const auto& e : b.at("successors")) {
        std::string to = e.at("kind") == "return"      ? "return"
                         : e.at("kind") == "tail-jump" ? "function " + hex(e.at("to"))
                                                       : "block " + hex(e.at("to"));
        // A switch edge's label goes on with the cases that lead there.
        expected.insert("\"block " + hex(b.at("start")) + "\" -> \"" + to + "\" [label=\"" + e.at("kind").get<std::string>());
      }
    }
    // Every node an edge names is one the picture defines.
    std::set<std::string> nodes, ends;
    const std::regex node(R"re(^ +("[^"]*") \[)re"), edge(R"re(^ +("[^"]*") -> ("[^"]*") \[)re");
    for (const auto& line : split_lines(graph.out)) {
      std::smatch m;
      if (line.find("\"legend: ") != std::string::npos) continue;  // the legend's own little nodes
      if (std::regex_search(line, m, edge)) {
        ends.insert({m[1], m[2]});
        drawn.insert(line.substr(2, line.find_first_of(" \"", line.find("[label=\"") + 8) - 2));
      } else if (std::regex_search(line, m, node)) {
        nodes.insert(m[1]);
      }
    }
    EXPECT_EQ(drawn, expected);
    for (const auto& end : ends) EXPECT_TRUE(nodes.contains(end)) << end << " is drawn to but not defined";
  }
  ScratchFolder scratch;
  ProcessRun graph = groundtruth("graph", GetParam(), {"--function", "SwitchStatement"});
  // Each switch edge names the cases whose table entry leads to its target:
  // every case once, where the manifest's table sends it.
  std::map<uint64_t, std::string> by_case;
  const std::regex switch_edge(R"re(-> "block (0x[0-9a-f]+)" \[label="switch-case ([0-9, ]+)")re");
  for (const auto& line : split_lines(graph.out)) {
    std::smatch m;
    if (!std::regex_search(line, m, switch_edge)) continue;
    std::istringstream cases(std::regex_replace(m[2].str(), std::regex(","), " "));
    for (uint64_t k; cases >> k;) EXPECT_TRUE(by_case.emplace(k, m[1]).second) << "case " << k << " drawn twice";
  }
  const auto& targets = m.at("jump_tables").at(0).at("targets");
  ASSERT_EQ(by_case.size(), targets.size());
  for (uint64_t k = 0; k < targets.size(); ++k) EXPECT_EQ(by_case[k], hex(targets[k])) << "case " << k;
  ProcessRun rendered = run_process({DOT, "-Tsvg", scratch.write("blocks.dot", graph.out)});
  EXPECT_EQ(rendered.exit_status, 0) << rendered.err;
  ProcessRun none = groundtruth("graph", GetParam(), {"--function", "printf"});
  EXPECT_TRUE(is_expected_output(none, kExpected, "printf"));
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.err.find(": has no program function 'printf' (main, SwitchStatement, "), std::string::npos) << none.err;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Verbs, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

// An i386 deliverable, whose addresses such as 8049180 are all decimal digits.
const Deliverable& i386_deliverable() {
  return deliverable({.processor = Processor::i386, .linking = Linking::dynamically});
}

// The cap is on the bytes read: one byte past 64 MiB is refused, 64 MiB of
// blank lines is an empty list (a warning, and a score of nothing found).
TEST(ScoreList, IsReadUpToItsCap) {
  const Deliverable& d = i386_deliverable();
  ScratchFolder scratch;
  for (auto [size, status] : {std::pair{(size_t{64} << 20) + 1, 2}, std::pair{size_t{64} << 20, 0}}) {
    std::string list = scratch.write("cap", std::string(size, '\n'));
    ProcessRun r = groundtruth("score", d, {"--starts", list});
    EXPECT_EQ(r.exit_status, status) << r.err;
    EXPECT_TRUE(is_expected_output(r, kExpected, std::to_string(size)));
    if (status == 2) EXPECT_NE(r.err.find(list + ": the starts list has more than 67108864 bytes"), std::string::npos) << r.err;
    else EXPECT_NE(r.err.find("warning: " + list + ": the list is empty"), std::string::npos) << r.err;
  }
}

// --help prints the verb's usage on standard output and exits 0; help and
// --help alone list every verb with the same usage.
TEST(VerbUsage, HelpOnEveryVerb) {
  ProcessRun help = run_process({GROUNDTRUTH, "help"});
  ProcessRun dashes = run_process({GROUNDTRUTH, "--help"});
  EXPECT_TRUE(is_expected_output(help, kExpected));
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(dashes.exit_status, 0);
  EXPECT_EQ(dashes.out, help.out);
  EXPECT_TRUE(help.out.starts_with("usage: groundtruth VERB ARGS...")) << help.out;
  for (const char* verb : {"check", "describe", "score", "graph"}) {
    ProcessRun r = run_process({GROUNDTRUTH, verb, "--help"});
    EXPECT_TRUE(is_expected_output(r, kExpected, verb));
    EXPECT_EQ(r.exit_status, 0) << verb;
    EXPECT_TRUE(r.out.starts_with(std::string("usage: groundtruth ") + verb + " FILE")) << r.out;
    EXPECT_NE(help.out.find("  " + std::string(verb) + ": "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\n    " + r.out.substr(std::string("usage: ").size())), std::string::npos) << help.out;
  }
}

// --version prints the line of the project's VERSION file, and every
// manifest the tool writes records the same version as its last key.
TEST(VerbUsage, VersionIsTheProjectsVersion) {
  std::ifstream in(VERSION_FILE);
  std::string version;
  ASSERT_TRUE(std::getline(in, version)) << VERSION_FILE;
  ProcessRun r = run_process({GROUNDTRUTH, "--version"});
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, version + "\n");
  EXPECT_EQ(run_process({GROUNDTRUTH, "--version", "extra"}).exit_status, 2);
  for (const Deliverable& d : deliverables()) {
    ProcessRun described = groundtruth("describe", d);
    ASSERT_EQ(described.exit_status, 0) << described.err;
    const nlohmann::json m = nlohmann::json::parse(described.out);
    EXPECT_EQ(m["tool_version"], version) << d.name;
  }
}

// Bare numbers that find more read as hex are hex without 0x: a warning says so.
TEST(ScoreList, WarnsOfBareHex) {
  const Deliverable& d = i386_deliverable();
  ElfView view = read_elf_view(d.path, d.twin);
  // Starts whose hex digits are all decimal digits read as decimal numbers too.
  std::string bare;
  for (const auto& s : symbol_starts(view))
    if (hex(s.start).find_first_of("abcdef") == std::string::npos) bare += hex(s.start).substr(2) + "\n";
  ASSERT_FALSE(bare.empty());
  ScratchFolder scratch;
  std::string list = scratch.write("bare", bare);
  ProcessRun plain = groundtruth("score", d, {"--starts", list});
  ProcessRun as_hex = groundtruth("score", d, {"--hex", "--starts", list});
  EXPECT_TRUE(is_expected_output(plain, kExpected, "plain"));
  EXPECT_TRUE(is_expected_output(as_hex, kExpected, "hex"));
  // Read as decimal they score nothing.
  EXPECT_NE(plain.err.find("pass --hex if they are hex"), std::string::npos) << plain.err;
  EXPECT_NE(as_hex.out.find("false positives: 0"), std::string::npos) << as_hex.out;
  EXPECT_EQ(as_hex.err.find("warning"), std::string::npos) << as_hex.err;
}

// A list made from another deliverable: the report says which one it fits.
TEST(ScoreList, NamesTheDeliverableAForeignListFits) {
  const Deliverable& dynamic = i386_deliverable();
  const Deliverable& static_file = deliverable(kI386Static);
  std::string list;
  for (const auto& s : symbol_starts(read_elf_view(static_file.path, static_file.twin))) list += hex(s.start) + "\n";
  ScratchFolder scratch;
  ProcessRun r = groundtruth("score", dynamic, {"--starts", scratch.write("foreign", list)});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(is_expected_output(r, kExpected));
  EXPECT_NE(r.out.find("diagnosis: the list fits " + static_file.name + " better: 12 of its 12 found there, 0 here\n"),
            std::string::npos)
      << r.out;
}

// A decimal list given with --hex: a warning says it reads better as decimal.
TEST(ScoreList, WarnsOfDecimalReadAsHex) {
  const Deliverable& d = i386_deliverable();
  std::string decimal;
  for (const auto& s : symbol_starts(read_elf_view(d.path, d.twin))) decimal += std::to_string(s.start) + "\n";
  ScratchFolder scratch;
  std::string list = scratch.write("decimal", decimal);
  ProcessRun as_hex = groundtruth("score", d, {"--hex", "--starts", list});
  ProcessRun plain = groundtruth("score", d, {"--starts", list});
  EXPECT_TRUE(is_expected_output(as_hex, kExpected, "hex"));
  EXPECT_TRUE(is_expected_output(plain, kExpected, "plain"));
  EXPECT_EQ(as_hex.exit_status, 0);
  EXPECT_NE(as_hex.err.find("warning: " + list +
                            ": bare numbers were read as hex (--hex); read as decimal they give 12 true positives, not 0: "
                            "leave out --hex if they are decimal"),
            std::string::npos)
      << as_hex.err;
  EXPECT_EQ(plain.err, "");
}

// A list from a pipe, with comments and a name column, scores as the same
// list from a file does.
TEST(ScoreList, ReadsStandardInputWithCommentsAndNames) {
  const Deliverable& d = i386_deliverable();
  std::string named = "# starts, from a tool that prints names\n";
  for (const auto& s : symbol_starts(read_elf_view(d.path, d.twin))) named += hex(s.start) + " <" + s.name + ">  # ok\n";
  ScratchFolder scratch;
  std::vector<std::string> argv = {GROUNDTRUTH, "score", d.path, "--starts", "-"};
  ProcessRun piped = run_process(argv, {.input = named});
  EXPECT_TRUE(is_expected_output(piped, kExpected));
  ProcessRun from_file = groundtruth("score", d, {"--starts", scratch.write("named", named)});
  ASSERT_EQ(piped.exit_status, 0) << piped.err;
  EXPECT_EQ(piped.out, from_file.out);
  expect_lines(piped.out, {"true positives:  12", "F1:        1.0000"});
  // A bad line from standard input is named as such.
  ProcessRun bad = run_process(argv, {.input = "0x8049180\n0x80zz\n"});
  EXPECT_TRUE(is_expected_output(bad, kExpected, "bad"));
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_NE(bad.err.find("groundtruth score: standard input: line 2: '0x80zz' is not an address"), std::string::npos)
      << bad.err;
}

}  // namespace
}  // namespace sample_test
