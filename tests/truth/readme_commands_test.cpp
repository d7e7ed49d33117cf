// Every command README.md's "For tool authors" section shows, run as written
// with /bin/sh in a scratch copy of the deliverables laid out as dist/ (the
// deliverables, the twins and bin/groundtruth), and its output compared line
// by line with the output the README shows under it.
//
// In the section's indented code blocks a command is a "$ " line and the
// lines after it indented further (its continuation); the lines after those,
// up to the next "$ " line, are its output, trailing blank lines dropped.
// The commands of one block run in one shell, in order, so that `cd` and
// variables carry over; each block starts afresh in the scratch folder. A
// block whose paragraph says it holds "on all four deliverables" sets the file
// with a line `$ f=NAME`: it is run once more for every other deliverable,
// where each command must still succeed quietly and print as many lines.
// A block's test is named by what it runs (its groundtruth verbs and
// options), which stays put when lines are added above it.
//
// The README shows a part of some runs of the tool (`| head -3`, `| jq`), so
// each run of groundtruth in a block is also recorded and compared whole,
// its exit status, standard output and standard error: a describe run of a
// deliverable with its pinned manifest (pinned_manifest.h), every other run
// with its text in expected/ (whole_output.h), numbered in the order the
// block runs them.
//
// The README's outputs were measured on the build its first recorded
// SHA256SUMS describe. A build on another toolchain places the code
// elsewhere, so there every command must still succeed quietly and print the
// same lines but for their numbers, and the recorded runs are not compared
// (whole_output.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "deliverables.h"
#include "pinned_manifest.h"
#include "process_run.h"
#include "recorded_build.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

struct Command {
  std::string text;                   // what follows "$ ", continuation lines joined with newlines
  std::vector<std::string> expected;  // the output the README shows
};

struct Block {
  int line = 0;                  // README line of its first command
  bool on_all_four = false;      // its paragraph says it holds on every deliverable
  std::vector<Command> commands;
  std::string runs;              // what it runs, e.g. "describe --symbols, jq"; see what_it_runs
  std::size_t tool_commands = 0;  // its groundtruth commands, each run once
  std::string name;              // the test's name, from `runs`, unique among the blocks
};

void PrintTo(const Block& block, std::ostream* os) { *os << block.runs; }

const std::string kSectionHeading = "## For tool authors";
const std::string kAllFour = "on all four deliverables";

std::vector<std::string> readme_lines() {
  std::ifstream in(README_MD);
  if (!in) throw std::runtime_error(std::string("cannot read ") + README_MD);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool indented(const std::string& line) { return line.rfind("    ", 0) == 0; }
bool blank(const std::string& line) { return line.find_first_not_of(' ') == std::string::npos; }

void drop_trailing_blanks(std::vector<std::string>& lines) {
  while (!lines.empty() && blank(lines.back())) lines.pop_back();
}

struct WhatItRuns {
  std::string text;
  std::size_t tool_commands = 0;
};

// What a block runs, so that its test is named by that and not by where it
// stands in the README: each groundtruth command's verb and options
// ("score --hex --json --starts"), or where the block runs none, the programs
// of its commands; ", " between commands. Also how many groundtruth commands
// it holds.
WhatItRuns what_it_runs(const std::vector<Command>& commands) {
  auto ends_command = [](const std::string& word) {
    return word == "|" || word == ";" || word == "&&" || word == "||" || word.find_first_of("<>") == 0;
  };
  std::vector<std::string> tool_commands, programs;
  for (const Command& c : commands) {
    std::istringstream words(c.text);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (ends_command(w[i]) || (i > 0 && !ends_command(w[i - 1]))) continue;
      // w[i] starts a command: a program, or groundtruth with its verb.
      const std::string program = fs::path(w[i]).filename().string();
      programs.push_back(program);
      if (program != "groundtruth" || i + 1 == w.size()) continue;
      std::string run = w[i + 1];
      for (std::size_t k = i + 2; k < w.size() && !ends_command(w[k]); ++k)
        if (w[k].rfind("-", 0) == 0) run += " " + w[k];
      tool_commands.push_back(run);
    }
  }
  const std::vector<std::string>& parts = tool_commands.empty() ? programs : tool_commands;
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
  return {out, tool_commands.size()};
}

// `runs` as a test name: "score --symbols --starts, score --edges" becomes
// "score_symbols_starts_then_score_edges".
std::string name_from(const std::string& runs) {
  std::string out;
  std::size_t i = 0;
  while (i < runs.size()) {
    if (runs.compare(i, 2, ", ") == 0) {
      out += "_then_";
      i += 2;
    } else if (std::isalnum(static_cast<unsigned char>(runs[i]))) {
      out += runs[i++];
    } else {
      if (!out.empty() && out.back() != '_') out += '_';
      ++i;
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "no_command" : out;
}

// The blocks with commands in the tool-author section, in README order.
std::vector<Block> tool_author_blocks() {
  const std::vector<std::string> all = readme_lines();
  std::size_t i = 0;
  while (i < all.size() && all[i] != kSectionHeading) ++i;
  if (i == all.size()) throw std::runtime_error("README.md has no \"" + kSectionHeading + "\"");
  std::vector<Block> blocks;
  std::string paragraph;  // the prose since the last code block
  for (++i; i < all.size() && all[i].rfind("## ", 0) != 0;) {
    if (!indented(all[i])) {
      paragraph += " " + all[i++];
      continue;
    }
    // A code block: indented lines, and blank lines followed by more of them.
    std::vector<std::string> code;
    const int first = static_cast<int>(i) + 1;
    while (i < all.size() && (indented(all[i]) || (blank(all[i]) && i + 1 < all.size() && indented(all[i + 1]))))
      code.push_back(indented(all[i]) ? all[i].substr(4) : std::string()), ++i;
    Block block{first, paragraph.find(kAllFour) != std::string::npos, {}};
    paragraph.clear();
    for (std::size_t k = 0; k < code.size();) {
      if (code[k].rfind("$ ", 0) != 0) {
        ++k;  // a usage line, not a command
        continue;
      }
      if (block.commands.empty()) block.line = first + static_cast<int>(k);
      Command command{code[k++].substr(2), {}};
      while (k < code.size() && code[k].rfind("  ", 0) == 0) command.text += "\n" + code[k++];
      while (k < code.size() && code[k].rfind("$ ", 0) != 0) command.expected.push_back(code[k++]);
      drop_trailing_blanks(command.expected);
      block.commands.push_back(command);
    }
    if (block.commands.empty()) continue;
    const WhatItRuns runs = what_it_runs(block.commands);
    block.runs = runs.text;
    block.tool_commands = runs.tool_commands;
    block.name = name_from(block.runs);
    // Blocks that run the same are told apart by their order among those.
    int same = 0;
    for (const Block& b : blocks) same += b.runs == block.runs;
    if (same > 0) block.name += "_" + std::to_string(same + 1);
    blocks.push_back(block);
  }
  return blocks;
}

// The name a block's `f=NAME` line gives, or "" when it has none.
std::string file_variable(const Block& block) {
  for (const Command& c : block.commands)
    if (c.text.rfind("f=", 0) == 0) return c.text.substr(2);
  return {};
}

struct CommandRun {
  int status = -1;
  std::vector<std::string> out;
  std::string err;
};

// One run of groundtruth inside a command, as the recording tool kept it.
struct ToolRun {
  std::vector<std::string> args;  // after the program's name
  ProcessRun run;
};

struct BlockRun {
  std::vector<CommandRun> commands;
  std::vector<ToolRun> tool_runs;  // in the order they started
};

const std::string kEndMarker = "@@readme-command-end ";

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// dist/bin/groundtruth as a shell script that runs the tool and records
// each run whole in RUNS/N/ (N counting from 1 in the order the runs start):
// its arguments a line each, standard output, standard error and exit
// status. The output still goes where the command sends it, and tee -p goes
// on recording it after a reader that stops early (`| head`) has gone, so
// that the record holds all the tool wrote.
void install_recording_tool(const fs::path& program, const fs::path& runs) {
  fs::create_directories(runs);
  const std::string r = quoted(runs.string());
  std::ofstream(program) << "#!/bin/sh\n"
                         << "n=1\n"
                         << "until mkdir " << r << "/$n 2>/dev/null; do\n"
                         << "  [ -d " << r << "/$n ] || exit 125\n"
                         << "  n=$((n + 1))\n"
                         << "done\n"
                         << "printf '%s\\n' \"$@\" >" << r << "/$n/args\n"
                         << "{ " << quoted(GROUNDTRUTH) << " \"$@\" 2>" << r << "/$n/err; echo $? >" << r
                         << "/$n/status; } | tee -p " << r << "/$n/out\n"
                         << "cat " << r << "/$n/err >&2\n"
                         << "exit \"$(cat " << r << "/$n/status)\"\n";
  fs::permissions(program, fs::perms::owner_all, fs::perm_options::replace);
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The runs install_recording_tool kept in `runs`.
std::vector<ToolRun> recorded_tool_runs(const fs::path& runs) {
  std::vector<ToolRun> out;
  for (int n = 1; fs::is_directory(runs / std::to_string(n)); ++n) {
    const fs::path dir = runs / std::to_string(n);
    ToolRun t;
    t.args = split_lines(file_text(dir / "args"));
    const std::string status = file_text(dir / "status");
    t.run.exited = !status.empty();
    t.run.exit_status = status.empty() ? -1 : std::stoi(status);
    t.run.out = file_text(dir / "out");
    t.run.lines = split_lines(t.run.out);
    t.run.err = file_text(dir / "err");
    out.push_back(t);
  }
  return out;
}

// A scratch folder holding dist/ as ./build.sh stages it, minus the manifests
// and hashes the recipes do not read, the tool in it the recording one.
void stage_dist(const ScratchFolder& scratch) {
  const fs::path dist = scratch.dir() / "dist";
  fs::create_directories(dist / "bin");
  install_recording_tool(dist / "bin" / "groundtruth", scratch.dir() / "tool-runs");
  for (const Deliverable& d : deliverables()) {
    fs::copy_file(d.path, dist / d.name);
    if (d.twin) fs::copy_file(*d.twin, dist / (d.name + ".unstripped"));
  }
}

// Runs the block's commands in one shell, each one's standard error into a
// file of its own, and splits standard output at a marker after each.
BlockRun run_block(const std::vector<Command>& commands) {
  ScratchFolder scratch;
  stage_dist(scratch);
  std::string script = "cd " + quoted(scratch.dir().string()) + " || exit 99\n";
  for (std::size_t i = 0; i < commands.size(); ++i) {
    script += "{\n" + commands[i].text + "\n} 2>" + quoted(scratch.path("stderr." + std::to_string(i))) + "\n";
    script += "echo \"" + kEndMarker + "$?\"\n";
  }
  RunOptions options;
  options.timeout = std::chrono::seconds(120);
  options.address_space = rlim_t{4} << 30;
  ProcessRun r = run_process({"/bin/sh", "-c", script}, options);
  EXPECT_TRUE(r.exited) << "the shell did not finish: " << r.err;
  std::vector<CommandRun> runs(1);
  for (const std::string& line : split_lines(r.out)) {
    const std::size_t marker = line.find(kEndMarker);
    if (marker == std::string::npos) {
      runs.back().out.push_back(line);
      continue;
    }
    if (marker > 0) runs.back().out.push_back(line.substr(0, marker));  // output without a final newline
    runs.back().status = std::stoi(line.substr(marker + kEndMarker.size()));
    std::ifstream err(scratch.path("stderr." + std::to_string(runs.size() - 1)));
    runs.back().err.assign(std::istreambuf_iterator<char>(err), {});
    drop_trailing_blanks(runs.back().out);
    runs.emplace_back();
  }
  runs.pop_back();
  EXPECT_EQ(runs.size(), commands.size()) << "the shell stopped early; its output:\n" << r.out;
  return {runs, recorded_tool_runs(scratch.dir() / "tool-runs")};
}

// Each run of the tool in the block compared whole: a describe run with the
// pinned manifest of the deliverable it names, every other run with its text
// in expected/, tagged `tag` and the run's number.
void expect_whole_tool_runs(const Block& block, const std::vector<ToolRun>& runs, const std::string& tag) {
  EXPECT_EQ(runs.size(), block.tool_commands) << "runs of groundtruth, one for each of the block's commands";
  for (std::size_t n = 0; n < runs.size(); ++n) {
    const ToolRun& t = runs[n];
    std::string command = "groundtruth";
    for (const std::string& a : t.args) command += " " + a;
    SCOPED_TRACE("run " + std::to_string(n + 1) + " of the tool: " + command);
    if (t.args.size() >= 2 && t.args[0] == "describe") {
      EXPECT_TRUE(is_pinned_manifest(t.run, fs::path(t.args[1]).filename().string()));
    } else {
      EXPECT_TRUE(is_expected_output(t.run, EXPECTED_VERB_OUTPUTS, tag + std::to_string(n + 1)));
    }
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

class ReadmeBlock : public testing::TestWithParam<Block> {};

TEST_P(ReadmeBlock, PrintsWhatTheReadmeShows) {
  if (!fs::exists(JQ)) GTEST_FAIL() << "the README's commands use jq, which is not installed (" << JQ << ")";
  const Block& block = GetParam();
  const BlockRun block_run = run_block(block.commands);
  const std::vector<CommandRun>& runs = block_run.commands;
  for (std::size_t i = 0; i < runs.size() && i < block.commands.size(); ++i) {
    const Command& c = block.commands[i];
    SCOPED_TRACE("README.md:" + std::to_string(block.line) + ", command \"$ " + c.text + "\"");
    EXPECT_EQ(runs[i].status, 0) << runs[i].err;
    EXPECT_EQ(runs[i].err, "");
    if (built_as_the_readme_records()) {
      EXPECT_EQ(joined(runs[i].out), joined(c.expected));
    } else {
      EXPECT_EQ(without_numbers(joined(runs[i].out)), without_numbers(joined(c.expected)))
          << "(another build than the README's: compared but for the numbers)";
    }
  }
  expect_whole_tool_runs(block, block_run.tool_runs, "");
}

// The same commands with `f=` naming each other deliverable: the lists they
// make must be read without a warning, the report keep its shape, and each
// run of the tool be its text in expected/, tagged with the deliverable.
class ReadmeBlockOnAllFour : public testing::TestWithParam<Block> {};

TEST_P(ReadmeBlockOnAllFour, HoldsOnEveryDeliverable) {
  const Block& block = GetParam();
  const std::string shown = file_variable(block);
  ASSERT_FALSE(shown.empty()) << "a block said to hold on all four deliverables needs a line \"$ f=NAME\"";
  bool shown_is_a_deliverable = false;
  for (const Deliverable& d : deliverables()) {
    if (d.name == shown) {
      shown_is_a_deliverable = true;
      continue;
    }
    std::vector<Command> commands = block.commands;
    for (Command& c : commands)
      if (c.text.rfind("f=", 0) == 0) c.text = "f=" + d.name;
    const BlockRun block_run = run_block(commands);
    const std::vector<CommandRun>& runs = block_run.commands;
    for (std::size_t i = 0; i < runs.size() && i < commands.size(); ++i) {
      SCOPED_TRACE(d.name + ", README.md:" + std::to_string(block.line) + ", command \"$ " + commands[i].text + "\"");
      EXPECT_EQ(runs[i].status, 0) << runs[i].err;
      EXPECT_EQ(runs[i].err, "");
      EXPECT_EQ(runs[i].out.size(), commands[i].expected.size()) << joined(runs[i].out);
    }
    SCOPED_TRACE(d.name);
    expect_whole_tool_runs(block, block_run.tool_runs, d.name + "-");
  }
  EXPECT_TRUE(shown_is_a_deliverable) << "f=" << shown << " names no deliverable";
}

// The section must keep commands to run, and the block that holds everywhere.
TEST(ReadmeToolAuthorSection, HasCommandsAndABlockForAllFourDeliverables) {
  const std::vector<Block> blocks = tool_author_blocks();
  EXPECT_GE(blocks.size(), 3u);
  bool all_four = false;
  for (const Block& b : blocks) all_four = all_four || b.on_all_four;
  EXPECT_TRUE(all_four);
}

std::string block_name(const testing::TestParamInfo<Block>& info) { return info.param.name; }

std::vector<Block> blocks_on_all_four() {
  std::vector<Block> out;
  for (const Block& b : tool_author_blocks())
    if (b.on_all_four) out.push_back(b);
  return out;
}

INSTANTIATE_TEST_SUITE_P(ToolAuthors, ReadmeBlock, testing::ValuesIn(tool_author_blocks()), block_name);
INSTANTIATE_TEST_SUITE_P(ToolAuthors, ReadmeBlockOnAllFour, testing::ValuesIn(blocks_on_all_four()), block_name);

}  // namespace
}  // namespace sample_test
