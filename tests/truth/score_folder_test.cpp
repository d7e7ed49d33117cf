// groundtruth score DIST_DIR --lists DIR on the built deliverables, with
// lists made from their manifests in every category: the JSON holds each
// deliverable's score exactly as score FILE prints it, the CSV and the table
// a row per deliverable and category; lists it cannot take are refused or
// warned of. A corpus (a folder per toolchain) is scored folder by folder,
// with its lists in DIR/<toolchain>/.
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
fs::path stage(const ScratchFolder& scratch, const std::string& name = "dist") {
  fs::path dist = scratch.dir() / name;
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
  EXPECT_EQ(rows[0], "deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1");
  std::size_t row = 1;
  for (const Deliverable& d : deliverables())
    for (const char* c : kCategories) {
      EXPECT_TRUE(rows[row].starts_with(d.name + "," + c + ",program,run-time,")) << rows[row];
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
    if (row.starts_with("deliverable,") || f.size() < 10) continue;
    const std::string key = f[0] + " " + f[1];
    (row.ends_with(",") ? whole[key] : summed[key]) += std::stoul(f[4]);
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

// A corpus as a release lays it out: two toolchains' folders (here the same
// build twice, under other names), beside the release's own files.
class ScoreCorpus : public ScoreFolder {
 protected:
  void SetUp() override {
    ScoreFolder::SetUp();
    corpus_ = scratch_.dir() / "corpus";
    fs::create_directories(corpus_ / "docs");
    std::ofstream(corpus_ / "SHA256SUMS") << "";
    for (const char* t : {"gcc-b", "gcc-a"}) {
      fs::rename(stage(scratch_, t), corpus_ / t);
      fs::create_directories(corpus_lists_ / t);
      for (const auto& entry : fs::directory_iterator(lists_)) fs::copy_file(entry.path(), corpus_lists_ / t / entry.path().filename());
    }
  }
  ProcessRun score_corpus(const std::vector<std::string>& more) {
    std::vector<std::string> argv = {GROUNDTRUTH, "score", corpus_.string(), "--lists", corpus_lists_.string()};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_process(argv);
  }
  fs::path corpus_, corpus_lists_ = scratch_.dir() / "corpus-lists";
};

TEST_F(ScoreCorpus, EachToolchainScoresAsItsOwnFolder) {
  ProcessRun alone = score({"--json"});
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  ProcessRun json_run = score_corpus({"--json"});
  ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
  EXPECT_EQ(json_run.err, "");
  json corpus = json::parse(json_run.out);
  ASSERT_EQ(corpus.size(), 2u);
  EXPECT_EQ(corpus.begin().key(), "gcc-a");  // in name order
  for (const char* t : {"gcc-a", "gcc-b"}) EXPECT_EQ(corpus.at(t), json::parse(alone.out)) << t;

  ProcessRun csv = score_corpus({"--csv"});
  ASSERT_EQ(csv.exit_status, 0) << csv.err;
  std::vector<std::string> rows = split_lines(csv.out);
  ASSERT_EQ(rows.size(), 1 + 2 * deliverables().size() * std::size(kCategories));
  EXPECT_EQ(rows[0], "toolchain,deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1");
  std::vector<std::string> lone = split_lines(score({"--csv"}).out);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::size_t per_toolchain = rows.size() - 1;
    const char* t = i <= per_toolchain / 2 ? "gcc-a," : "gcc-b,";
    EXPECT_EQ(rows[i], t + lone.at(1 + (i - 1) % (per_toolchain / 2)));
  }
  ProcessRun table = score_corpus({});
  ASSERT_EQ(table.exit_status, 0) << table.err;
  std::vector<std::string> lines = split_lines(table.out);
  ASSERT_EQ(lines.size(), rows.size());
  EXPECT_TRUE(lines[0].starts_with("toolchain  deliverable ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("gcc-a      " + deliverables()[0].name + " ")) << lines[1];
}

// A list of another toolchain's build is named as such; what is not scored
// is said, and a corpus with no list at all is refused.
TEST_F(ScoreCorpus, SaysWhatItDoesNotScoreAndWhichFileAListFits) {
  const Deliverable& a = deliverables()[0];
  const Deliverable& b = deliverables()[2];
  ASSERT_NE(a.processor, b.processor);
  fs::remove_all(corpus_lists_ / "gcc-a");
  fs::remove_all(corpus_lists_ / "gcc-b");
  fs::create_directories(corpus_lists_ / "gcc-b");
  fs::create_directories(corpus_lists_ / "gcc-c");
  for (const Deliverable& d : deliverables())
    if (d.name != b.name) fs::remove(corpus_ / "gcc-b" / d.name);
  fs::copy_file(lists_ / (a.name + ".instructions"), corpus_lists_ / "gcc-b" / (b.name + ".instructions"));
  fs::copy_file(lists_ / (a.name + ".starts"), corpus_lists_ / (a.name + ".starts"));
  ProcessRun r = score_corpus({});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("gcc-b/" + b.name + " instructions: the list fits gcc-a/" + a.name + " better"), std::string::npos)
      << r.out;
  const std::string warning = "groundtruth score: warning: ";
  EXPECT_NE(r.err.find(warning + (corpus_ / "gcc-a").string() + ": not scored: no folder of its lists, " +
                       (corpus_lists_ / "gcc-a").string() + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(warning + (corpus_lists_ / "gcc-c").string() + ": not scored: " + corpus_.string() +
                       " holds no toolchain of this name\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(warning + (corpus_lists_ / (a.name + ".starts")).string() +
                       ": not scored: the lists of a corpus go in a folder per toolchain"),
            std::string::npos)
      << r.err;

  fs::remove_all(corpus_lists_ / "gcc-b");
  ProcessRun none = score_corpus({});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find(corpus_lists_.string() + ": holds no list named TOOLCHAIN/DELIVERABLE.CATEGORY"), std::string::npos)
      << none.err;
  ProcessRun no_corpus = run_process({GROUNDTRUTH, "score", (corpus_ / "docs").string(), "--lists", corpus_lists_.string()});
  EXPECT_EQ(no_corpus.exit_status, 2);
  EXPECT_NE(no_corpus.err.find("docs: holds no deliverable"), std::string::npos) << no_corpus.err;
}

}  // namespace
}  // namespace sample_test
