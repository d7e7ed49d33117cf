// groundtruth score DIST_DIR --lists DIR on the built deliverables, with
// lists made from their manifests in every category: the JSON holds each
// deliverable's score exactly as score FILE prints it, the CSV and the table
// a row per deliverable and category; lists it cannot take are refused or
// warned of.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "deliverables.h"
#include "file_view.h"
#include "manifest_lists.h"
#include "process_run.h"
#include "scratch_folder.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kCategories[] = {"starts", "ranges", "instructions", "blocks",
                                   "cfg-edges", "jump-tables", "edges", "non-returning"};

json describe_deliverable(const Deliverable& d) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("describe failed: " + r.err);
  return json::parse(r.out);
}


// A folder laid out as dist/ is: each deliverable, and the twin of each stripped one.
fs::path stage(const ScratchFolder& scratch) {
  fs::path dist = scratch.dir() / "dist";
  fs::create_directories(dist);
  for (const Deliverable& d : deliverables()) {
    fs::copy_file(d.path, dist / d.name);
    if (d.twin) fs::copy_file(*d.twin, dist / (d.name + ".unstripped"));
  }
  return dist;
}

class ScoreFolder : public testing::Test {
 protected:
  void SetUp() override {
    dist_ = stage(scratch_);
    lists_ = scratch_.dir() / "lists";
    fs::create_directories(lists_);
    for (const Deliverable& d : deliverables())
      for (const auto& [category, text] : manifest_lists(describe_deliverable(d))) write(d.name + "." + category, text);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(lists_ / name) << text;
  }
  ProcessRun score(const std::vector<std::string>& more) {
    std::vector<std::string> argv = {GROUNDTRUTH, "score", dist_.string(), "--lists", lists_.string()};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_process(argv);
  }
  ScratchFolder scratch_;
  fs::path dist_, lists_;
};

TEST_F(ScoreFolder, JsonHoldsEachFilesOwnScore) {
  ProcessRun all = score({"--json"});
  ASSERT_EQ(all.exit_status, 0) << all.err;
  EXPECT_EQ(all.err, "");
  json batch = json::parse(all.out);
  ASSERT_EQ(batch.size(), deliverables().size());
  for (const Deliverable& d : deliverables()) {
    SCOPED_TRACE(d.name);
    std::vector<std::string> argv = {GROUNDTRUTH, "score", (dist_ / d.name).string()};
    if (d.twin) argv.insert(argv.end(), {"--symbols", (dist_ / (d.name + ".unstripped")).string()});
    argv.push_back("--json");
    for (const char* c : kCategories) argv.insert(argv.end(), {std::string("--") + c, (lists_ / (d.name + "." + c)).string()});
    ProcessRun one = run_process(argv);
    ASSERT_EQ(one.exit_status, 0) << one.err;
    EXPECT_EQ(batch.at(d.name), json::parse(one.out));
    for (const auto& [key, c] : batch.at(d.name).items())
      if (key != "scored_range") EXPECT_EQ(c.at("f1"), 1.0) << key;
  }
}

TEST_F(ScoreFolder, CsvAndTableHaveARowPerFileAndCategory) {
  ProcessRun csv = score({"--csv"});
  ASSERT_EQ(csv.exit_status, 0) << csv.err;
  std::vector<std::string> rows = split_lines(csv.out);
  ASSERT_EQ(rows.size(), 1 + deliverables().size() * std::size(kCategories));
  EXPECT_EQ(rows[0], "deliverable,category,scope,true_positives,false_positives,false_negatives,precision,recall,f1");
  std::size_t row = 1;
  for (const Deliverable& d : deliverables())
    for (const char* c : kCategories) {
      EXPECT_TRUE(rows[row].starts_with(d.name + "," + c + ",program,")) << rows[row];
      EXPECT_TRUE(rows[row++].ends_with(",0,0,1.0000,1.0000,1.0000")) << rows[row - 1];
    }
  ProcessRun table = score({"--scope", "file"});
  ASSERT_EQ(table.exit_status, 0) << table.err;
  std::vector<std::string> lines = split_lines(table.out);
  ASSERT_EQ(lines.size(), 1 + deliverables().size() * std::size(kCategories));
  EXPECT_TRUE(lines[0].starts_with("deliverable ")) << lines[0];
  // In the file scope the program's starts find only the program's functions.
  EXPECT_NE(lines[1].find(" starts "), std::string::npos);
  EXPECT_NE(lines[1].find(" file "), std::string::npos);
}

// Per function: a row of each function's own counts under the categories
// whose items belong to functions, in the CSV's last column.
TEST_F(ScoreFolder, PerFunctionRowsAddUpToTheCategory) {
  ProcessRun csv = score({"--csv", "--per-function"});
  ASSERT_EQ(csv.exit_status, 0) << csv.err;
  std::map<std::string, std::size_t> whole, summed;
  for (const std::string& row : split_lines(csv.out)) {
    std::vector<std::string> f;
    std::stringstream in(row);
    for (std::string field; std::getline(in, field, ',');) f.push_back(field);
    if (row.starts_with("deliverable,") || f.size() < 9) continue;
    const std::string key = f[0] + " " + f[1];
    (row.ends_with(",") ? whole[key] : summed[key]) += std::stoul(f[3]);
  }
  for (const Deliverable& d : deliverables())
    for (const char* c : {"instructions", "blocks", "cfg-edges", "edges"}) {
      const std::string key = d.name + " " + c;
      EXPECT_GT(whole[key], 0u) << key;
      EXPECT_EQ(summed[key], whole[key]) << key;
    }
}

TEST_F(ScoreFolder, RefusesWhatItCannotScoreAndWarnsOfStrays) {
  write(deliverables()[0].name + ".block", "0x1\n");
  ProcessRun warned = score({});
  EXPECT_EQ(warned.exit_status, 0);
  EXPECT_EQ(warned.err, "groundtruth score: warning: " + (lists_ / (deliverables()[0].name + ".block")).string() +
                            ": not a list: 'block' is no category\n");
  write(deliverables()[1].name + ".starts", "0x1\n0xzz\n");
  ProcessRun bad = score({});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find((lists_ / (deliverables()[1].name + ".starts")).string() + ": line 2: '0xzz' is not an address"),
            std::string::npos)
      << bad.err;
  fs::path empty = scratch_.dir() / "empty";
  fs::create_directories(empty);
  ProcessRun none = run_process({GROUNDTRUTH, "score", dist_.string(), "--lists", empty.string()});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.err.find(empty.string() + ": holds no list named DELIVERABLE.CATEGORY"), std::string::npos) << none.err;
  ProcessRun with_list = run_process({GROUNDTRUTH, "score", dist_.string(), "--lists", lists_.string(), "--starts", "x"});
  EXPECT_EQ(with_list.exit_status, 2);
  EXPECT_NE(with_list.err.find("--lists DIR takes the lists DIR holds, and no other"), std::string::npos) << with_list.err;
}

}  // namespace
}  // namespace sample_test
