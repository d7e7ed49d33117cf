// `groundtruth score` and `groundtruth graph` on every deliverable, with start
// lists made from the symbol tables (the file's own or its twin's).
#include <gtest/gtest.h>

#include <elf.h>

#include <fstream>
#include <set>
#include <sstream>

#include "command_output.h"
#include "file_view.h"
#include "manifest_disagreements.h"
#include "truth_deliverables.h"

namespace sample_test {
namespace {

std::string hex(uint64_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

bool is_reduced(const FileView& view) { return !view.symbols.contains("VariableNumberArgs"); }

struct ListedStart {
  std::string name;
  uint64_t start, end;
};

// The program's functions as the symbol table gives them.
std::vector<ListedStart> symbol_starts(const FileView& view) {
  std::vector<ListedStart> out;
  for (const auto& p : program_functions(is_reduced(view))) {
    const SymbolEntry& s = view.symbols.at(p.name);
    out.push_back({p.name, s.value, s.value + s.size});
  }
  return out;
}

std::string write_list(const std::string& name, const std::string& text) {
  auto path = std::filesystem::temp_directory_path() / ("score_list_" + std::to_string(::getpid()) + "_" + name);
  std::ofstream(path) << text;
  return path.string();
}

CommandOutput score(const Deliverable& d, const std::string& list_text, const std::string& extra = "") {
  std::string list = write_list(d.name, list_text);
  CommandOutput r = run_command(groundtruth_command("score", d) + " --starts " + shell_quoted(list) + extra + " 2>&1");
  std::filesystem::remove(list);
  return r;
}

void expect_lines(const std::string& report, const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    EXPECT_NE(report.find(line + "\n"), std::string::npos) << "missing \"" << line << "\" in:\n" << report;
}

class Verbs : public testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override { view_ = read_file_view(GetParam().path, GetParam().twin); }
  FileView view_;
};

TEST_P(Verbs, ScoreOfTheSymbolStartsIsPerfect) {
  auto starts = symbol_starts(view_);
  std::string list = "\n" + hex(view_.symbols.at("_start").value) + "\n";  // start-up code: ignored
  for (const auto& s : starts) list += std::to_string(s.start) + "\n";
  CommandOutput r = score(GetParam(), list);
  ASSERT_EQ(r.status, 0) << r.out;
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
  CommandOutput r = score(GetParam(), list);
  ASSERT_EQ(r.status, 0) << r.out;
  expect_lines(r.out, {"true positives:  " + std::to_string(starts.size() - 1), "false positives: 2",
                       "false negatives: 1", "missed: " + hex(missing->start) + " TailCallee",
                       "false: " + hex(data_in_text->start + 3) + " inside DataInText +0x3",
                       "false: " + hex(number) + " in number +0x0",
                       "scored range: " + hex(starts.front().start) + ".." + hex(number + 20) +
                           " (first function start to the end of number)"});
}

// The old form (--starts LIST --ranges) reads ranges from the starts list; a
// range counts only with both ends right, and a wrong end says by how much.
TEST_P(Verbs, ScoreWithRangesNamesTheWrongEnd) {
  auto starts = symbol_starts(view_);
  std::string list;
  for (const auto& s : starts) list += hex(s.start) + " " + hex(s.name == "main" ? s.end + 1 : s.end) + "\n";
  list += hex(starts[1].start) + " " + hex(starts[1].start) + "\n";  // zero length: ignored
  CommandOutput r = score(GetParam(), list, " --ranges");
  ASSERT_EQ(r.status, 0) << r.out;
  expect_lines(r.out, {"ranges:", "true positives:  " + std::to_string(starts.size() - 1), "false positives: 1",
                       "false negatives: 1", "ignored (outside the scored range): 1",
                       "right starts with a wrong end: 1",
                       "wrong end: " + hex(starts[0].start) + " main listed " + hex(starts[0].end + 1) +
                           ", ends at " + hex(starts[0].end) + " (+1 bytes)"});
}

TEST_P(Verbs, ScoreRejectsAMalformedLine) {
  CommandOutput r = score(GetParam(), "0x401000\n\n0x40zz00\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("line 3: '0x40zz00' is not an address"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("true positives"), std::string::npos) << r.out;
}

// Each transfer the manifest lists is an edge of the graph, and Graphviz reads it.
TEST_P(Verbs, GraphHasAnEdgePerTransferAndRenders) {
  CommandOutput manifest = run_command(groundtruth_command("describe", GetParam()));
  ASSERT_EQ(manifest.status, 0);
  CommandOutput graph = run_command(groundtruth_command("graph", GetParam()));
  ASSERT_EQ(graph.status, 0);
  std::set<std::string> expected, drawn;
  const nlohmann::json parsed = nlohmann::json::parse(manifest.out);
  for (const auto& t : parsed.at("transfers"))
    expected.insert("\"" + t.at("from").get<std::string>() + "\" -> \"" + t.at("to").get<std::string>() + "\"");
  for (const auto& line : split_lines(graph.out)) {
    auto arrow = line.find(" [");
    if (line.find(" -> ") != std::string::npos && arrow != std::string::npos)
      drawn.insert(line.substr(line.find('"'), arrow - line.find('"')));
  }
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(drawn, expected);

  std::string dot_file = write_list(GetParam().name + ".dot", graph.out);
  CommandOutput rendered = run_command(shell_quoted(DOT) + " -Tsvg " + shell_quoted(dot_file) + " 2>&1");
  std::filesystem::remove(dot_file);
  EXPECT_EQ(rendered.status, 0) << rendered.out;
  EXPECT_NE(rendered.out.find("<svg"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Verbs, testing::ValuesIn(deliverables()), test_name);

// The cap is on the bytes read: one byte past 64 MiB is refused, 64 MiB of
// blank lines is an empty list (a warning, and a score of nothing found).
TEST(ScoreList, IsReadUpToItsCap) {
  const Deliverable d = deliverables()[1];
  std::string list = write_list("cap", "");
  for (auto [size, status] : {std::pair{(uintmax_t{64} << 20) + 1, 2}, std::pair{uintmax_t{64} << 20, 0}}) {
    { std::ofstream(list, std::ios::trunc) << std::string(size, '\n'); }
    CommandOutput r = run_command(groundtruth_command("score", d) + " --starts " + shell_quoted(list) + " 2>&1");
    EXPECT_EQ(r.status, status) << r.out;
    if (status == 2) EXPECT_NE(r.out.find(list + ": the list has more than 67108864 bytes"), std::string::npos) << r.out;
    else EXPECT_NE(r.out.find("warning: " + list + ": the list is empty"), std::string::npos) << r.out;
  }
  std::filesystem::remove(list);
}

// --help prints the verb's usage on standard output and exits 0.
TEST(VerbUsage, HelpOnEveryVerb) {
  for (const char* verb : {"check", "describe", "score", "graph"}) {
    CommandOutput r = run_command(shell_quoted(GROUNDTRUTH) + " " + verb + " --help 2>/dev/null");
    EXPECT_EQ(r.status, 0) << verb;
    EXPECT_TRUE(r.out.starts_with(std::string("usage: groundtruth ") + verb + " FILE")) << r.out;
  }
}

// Bare numbers that find more read as hex are hex without 0x: a warning says so.
TEST(ScoreList, WarnsOfBareHex) {
  const Deliverable d = deliverables()[1];
  FileView view = read_file_view(d.path, d.twin);
  // Starts whose hex digits are all decimal digits read as decimal numbers too.
  std::string bare;
  for (const auto& s : symbol_starts(view))
    if (hex(s.start).find_first_of("abcdef") == std::string::npos) bare += hex(s.start).substr(2) + "\n";
  ASSERT_FALSE(bare.empty());
  std::string list = write_list("bare", bare);
  CommandOutput plain = run_command(groundtruth_command("score", d) + " --starts " + shell_quoted(list) + " 2>&1");
  CommandOutput as_hex = run_command(groundtruth_command("score", d) + " --hex --starts " + shell_quoted(list) + " 2>&1");
  std::filesystem::remove(list);
  // i386 addresses such as 8049180 are all digits: read as decimal they score nothing.
  EXPECT_NE(plain.out.find("pass --hex if they are hex"), std::string::npos) << plain.out;
  EXPECT_NE(as_hex.out.find("false positives: 0"), std::string::npos) << as_hex.out;
  EXPECT_EQ(as_hex.out.find("warning"), std::string::npos) << as_hex.out;
}

// Bad usage ends with status 2 and one line on stderr that says what is wrong.
TEST(VerbUsage, IsRefusedWithOneLine) {
  const std::string file = shell_quoted(deliverables()[1].path);
  struct Case {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"describe", "groundtruth describe: no file; usage: groundtruth describe FILE [--symbols TWIN]"},
      {"describe /nonexistent/file", "/nonexistent/file: "},
      {"graph " + file + " --bogus", "groundtruth graph: unexpected argument '--bogus'"},
      {"graph " + file + " " + file, "unexpected argument"},
      {"describe " + file + " --starts list", "unexpected argument '--starts'"},
      {"score " + file, "groundtruth score: no list to score (--starts LIST, --ranges LIST, ...); usage: groundtruth score FILE"},
      {"score " + file + " --edges", "unexpected argument '--edges'"},
      {"score " + file + " --instructions a --instructions b", "unexpected argument '--instructions'"},
      {"score " + file + " --ranges", "--ranges without a list needs --starts LIST of ranges"},
      {"score " + file + " --jump-tables /nonexistent/list", "/nonexistent/list: cannot open the list"},
      {"score " + file + " --starts", "unexpected argument '--starts'"},
      {"score " + file + " --starts /nonexistent/list", "/nonexistent/list: cannot open the list"},
  };
  for (const auto& c : cases) {
    CommandOutput r = run_command(shell_quoted(GROUNDTRUTH) + " " + c.arguments + " 2>&1 >/dev/null");
    EXPECT_EQ(r.status, 2) << c.arguments;
    auto lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << c.arguments << ":\n" << r.out;
    EXPECT_NE(lines[0].find(c.message), std::string::npos) << c.arguments << ": " << lines[0];
  }
}

}  // namespace
}  // namespace sample_test
