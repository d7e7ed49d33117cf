// groundtruth score DIST_DIR --lists DIR on the built deliverables, with
// lists made from their manifests in every category: the JSON holds each
// deliverable's score exactly as score FILE prints it, the CSV and the table
// a row per deliverable and category; lists it cannot take are refused or
// warned of. A corpus (a folder per toolchain) is scored folder by folder,
// with its lists in DIR/<toolchain>/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <sstream>

#include "deliverables.h"
#include "file_view.h"
#include "manifest_lists.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "whole_output.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// These names serve three ways: as the suffix of a list file, as the option of a single-file run
// ("--" before the name) and as the category column of the CSV. Their order counts too, since the
// CSV test walks the rows in it and the table test expects starts first.
const char* const kCategories[] = {"starts", "ranges", "instructions", "blocks",
                                   "cfg-edges", "jump-tables", "edges", "non-returning"};

// Throws on a failed run rather than asserting, because gtest's ASSERT macros need a function that
// returns void; thrown from SetUp, it fails the test before any score is read.
json describe_deliverable(const Deliverable& d) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("describe failed: " + r.err);
  return json::parse(r.out);
}


// A folder laid out as dist/ is: each deliverable, and the twin of each stripped one.
fs::path stage(const ScratchFolder& scratch, const std::string& name = "dist") {
  // copy_file throws when its target exists, so a name can be staged only once per scratch folder.
  // Copies are made so that a test may move or remove files without touching the build's own.
  fs::path dist = scratch.dir() / name;
  fs::create_directories(dist);
  for (const Deliverable& d : deliverables()) {
    fs::copy_file(d.path, dist / d.name);
    // The folder run gets no --symbols option, so this file name is what ties a twin to its
    // stripped deliverable.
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
    return pinned(run_process(argv));
  }
  // The run, compared whole with its text (whole_output.h), the test's runs
  // numbered in their order.
  ProcessRun pinned(ProcessRun run) {
    EXPECT_TRUE(is_expected_output(run, EXPECTED_VERB_OUTPUTS, std::to_string(++runs_)));
    return run;
  }
  ScratchFolder scratch_;
  fs::path dist_, lists_;
  int runs_ = 0;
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
    ProcessRun one = pinned(run_process(argv));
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
                            ": not a list: 'block' is no category; the nearest is blocks\n");
  write(deliverables()[1].name + ".starts", "0x1\n0xzz\n");
  ProcessRun bad = score({});
  EXPECT_EQ(bad.exit_status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find((lists_ / (deliverables()[1].name + ".starts")).string() + ": line 2: '0xzz' is not an address"),
            std::string::npos)
      << bad.err;
  fs::path empty = scratch_.dir() / "empty";
  fs::create_directories(empty);
  ProcessRun none = pinned(run_process({GROUNDTRUTH, "score", dist_.string(), "--lists", empty.string()}));
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_NE(none.err.find(empty.string() + ": holds no list named DELIVERABLE.CATEGORY"), std::string::npos) << none.err;
  ProcessRun with_list =
      pinned(run_process({GROUNDTRUTH, "score", dist_.string(), "--lists", lists_.string(), "--starts", "x"}));
  EXPECT_EQ(with_list.exit_status, 2);
  EXPECT_NE(with_list.err.find("--lists DIR takes the lists DIR holds, and no other"), std::string::npos) << with_list.err;
}

// Entries a careless hand leaves in a folder of lists, none of them a list
// to score: planted in `lists`, each with the warning it must get.
std::map<fs::path, std::string> plant_strays(const fs::path& lists) {
  const std::string d = deliverables()[1].name;
  std::map<fs::path, std::string> warned;
  auto file = [&](const std::string& name, const std::string& problem) {
    std::ofstream(lists / name) << "0x1\n";
    warned[lists / name] = problem;
  };
  file("sample-i386-dynamc.ranges", "not scored: no deliverable is named 'sample-i386-dynamc'; the nearest is sample-i386-dynamic");
  file("sample-x86-64-dynamic.starts",
       "not scored: no deliverable is named 'sample-x86-64-dynamic'; the nearest is sample-x86_64-dynamic");
  file("stray.starts", "not scored: no deliverable is named 'stray' (sample-i386-static, sample-i386-dynamic, "
                       "sample-x86_64-dynamic, sample-x86_64-reduced-static)");
  file("x.foo", "not a list: 'foo' is no category (starts, ranges, instructions, blocks, cfg-edges, jump-tables, edges, "
                "non-returning)");
  file(d + ".block", "not a list: 'block' is no category; the nearest is blocks");
  file("README", "not a list: its name is not DELIVERABLE.CATEGORY");
  fs::remove(lists / (d + ".edges"));
  fs::create_symlink("gone/" + d + ".edges", lists / (d + ".edges"));
  warned[lists / (d + ".edges")] = "not scored: a symbolic link to gone/" + d + ".edges, which is not there";
  fs::remove(lists / (d + ".blocks"));
  fs::create_symlink(d + ".blocks", lists / (d + ".blocks"));
  warned[lists / (d + ".blocks")] = "not scored: a symbolic link that leads round a loop of links";
  return warned;
}

// Each warning line of a run's standard error, by its subject.
std::multimap<fs::path, std::string> warnings_of(const std::string& err) {
  std::multimap<fs::path, std::string> out;
  const std::string prefix = "groundtruth score: warning: ";
  for (const std::string& line : split_lines(err)) {
    EXPECT_TRUE(line.starts_with(prefix)) << line;
    std::size_t colon = line.find(": ", prefix.size());
    if (colon != std::string::npos) out.emplace(line.substr(prefix.size(), colon - prefix.size()), line.substr(colon + 2));
  }
  return out;
}

bool has(const std::multimap<fs::path, std::string>& warned, const fs::path& subject, const std::string& problem) {
  auto [begin, end] = warned.equal_range(subject);
  return std::any_of(begin, end, [&](const auto& w) { return w.second == problem; });
}

// Every file in a lists folder is scored or named with why it is not: a
// list for a deliverable the folder lacks, a link that leads nowhere, a name
// that is no deliverable's (the nearest named) or no category, a folder.
TEST_F(ScoreFolder, EveryEntryIsScoredOrNamedWithWhy) {
  std::map<fs::path, std::string> expected = plant_strays(lists_);
  const Deliverable& gone = deliverables()[3];
  fs::remove(dist_ / gone.name);
  for (const char* c : kCategories)
    expected[lists_ / (gone.name + "." + c)] = "not scored: " + dist_.string() + " holds no " + gone.name;
  const fs::path fifo = lists_ / (deliverables()[0].name + ".ranges");
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  expected[fifo] = "not scored: not a regular file";
  fs::create_directories(lists_ / "more");
  expected[lists_ / "more"] = "not scored: a folder, not a list; the lists of " + dist_.string() + " are the files " +
                              lists_.string() + "/DELIVERABLE.CATEGORY";
  ProcessRun r = score({"--csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;  // warnings, as of every list not scored, are no error
  EXPECT_EQ(warnings_of(r.err), (std::multimap<fs::path, std::string>(expected.begin(), expected.end())));
  // What is scored: every other list of the three deliverables left, less
  // the two links and the FIFO.
  EXPECT_EQ(split_lines(r.out).size(), 1 + 3 * std::size(kCategories) - 3);
}

// The compiler the built files record, as a release's toolchain folder
// names it ("gcc-12.2.0") and its toolchain.txt says it ("GCC 12.2.0").
std::pair<std::string, std::string> built_compiler() {
  json recorded = describe_deliverable(deliverables()[0])["toolchain"]["compiler"]["recorded"];
  for (const std::string line : recorded)
    if (auto at = line.find("clang version "); at != std::string::npos) {
      std::string version = line.substr(at + 14, line.find(' ', at + 14) - at - 14);
      return {"clang-" + version, "clang " + version};
    }
  std::string line = recorded.at(0);
  std::string version = line.substr(line.rfind(' ') + 1);
  return {"gcc-" + version, "GCC " + version};
}

std::string sha256_of(const fs::path& file) {
  ProcessRun r = run_process({SHA256SUM, file.string()});
  if (r.exit_status != 0) throw std::runtime_error("sha256sum failed: " + r.err);
  return r.out.substr(0, 64);
}

// A corpus as a release lays it out: two toolchains' folders (here this
// build twice, the second's bytes made its own by a byte past the end of
// each file, where nothing reads), each with its toolchain.txt, beside the
// release's index.json, SHA256SUMS and own files.
class ScoreCorpus : public ScoreFolder {
 protected:
  void SetUp() override {
    ScoreFolder::SetUp();
    corpus_ = scratch_.dir() / "corpus";
    fs::create_directories(corpus_ / "docs");
    std::tie(compiler_name_, compiler_said_) = built_compiler();
    a_ = compiler_name_ + "_binutils-2.40_glibc-2.36-9+deb12u14";
    b_ = compiler_name_ + "_binutils-2.40_glibc-2.36-9+deb12u15";
    for (const std::string& t : {b_, a_}) {
      add_toolchain(t, compiler_said_ + ", binutils 2.40, glibc 2.36", t == b_ ? "b" : "");
      fs::create_directories(corpus_lists_ / t);
      for (const auto& entry : fs::directory_iterator(lists_)) fs::copy_file(entry.path(), corpus_lists_ / t / entry.path().filename());
    }
    seal();
  }
  // A folder of this build's files as `name`, saying `versions`, each file
  // with `salt` appended.
  void add_toolchain(const std::string& name, const std::string& versions, const std::string& salt) {
    fs::rename(stage(scratch_, name), corpus_ / name);
    for (const auto& entry : fs::directory_iterator(corpus_ / name)) std::ofstream(entry.path(), std::ios::app) << salt;
    std::ofstream(corpus_ / name / "toolchain.txt") << "gcc-x 1, binutils 2.40-2, libc6-dev 2.36-9\n" << versions << "\n";
  }
  // index.json and SHA256SUMS as the release writes them, of what the
  // toolchains' folders hold now.
  void seal() {
    json files = json::array();
    std::ofstream sums(corpus_ / "SHA256SUMS");
    for (const auto& t : fs::directory_iterator(corpus_)) {
      const std::string name = t.path().filename().string();
      if (!t.is_directory() || name == "docs") continue;
      std::ifstream txt(t.path() / "toolchain.txt");
      std::string versions;
      std::getline(txt, versions);
      std::getline(txt, versions);
      for (const auto& f : fs::directory_iterator(t.path())) {
        const std::string file = f.path().filename().string();
        sums << sha256_of(f.path()) << "  " << name << "/" << file << "\n";
        if (file == "toolchain.txt" || file.ends_with(".json")) continue;
        const std::string deliverable = file.substr(0, file.find('.'));
        files.push_back({{"path", name + "/" + file}, {"deliverable", deliverable},
                         {"kind", file == deliverable ? "deliverable" : "twin"}, {"sha256", sha256_of(f.path())},
                         {"manifest", name + "/" + deliverable + ".truth.json"},
                         {"toolchain", {{"name", name}, {"compiler", versions.substr(0, versions.find(','))},
                                        {"binutils", "2.40"}, {"c_library", "glibc 2.36"}, {"debian_packages", "gcc-x 1"}}}});
      }
    }
    std::ofstream(corpus_ / "index.json") << json{{"version", "1.0.0"}, {"commit", "0"}, {"files", files}}.dump(2);
  }
  ProcessRun score_corpus(const std::vector<std::string>& more) {
    std::vector<std::string> argv = {GROUNDTRUTH, "score", corpus_.string(), "--lists", corpus_lists_.string()};
    argv.insert(argv.end(), more.begin(), more.end());
    return pinned(run_process(argv));
  }
  fs::path corpus_, corpus_lists_ = scratch_.dir() / "corpus-lists";
  std::string compiler_name_, compiler_said_, a_, b_;
};

TEST_F(ScoreCorpus, EachToolchainScoresAsItsOwnFolder) {
  ProcessRun alone = score({"--json"});
  ASSERT_EQ(alone.exit_status, 0) << alone.err;
  ProcessRun json_run = score_corpus({"--json"});
  ASSERT_EQ(json_run.exit_status, 0) << json_run.err;
  EXPECT_EQ(json_run.err, "");
  json corpus = json::parse(json_run.out);
  ASSERT_EQ(corpus.size(), 2u);
  EXPECT_EQ(corpus.begin().key(), a_);  // in name order
  for (const std::string& t : {a_, b_}) EXPECT_EQ(corpus.at(t), json::parse(alone.out)) << t;

  ProcessRun csv = score_corpus({"--csv"});
  ASSERT_EQ(csv.exit_status, 0) << csv.err;
  std::vector<std::string> rows = split_lines(csv.out);
  ASSERT_EQ(rows.size(), 1 + 2 * deliverables().size() * std::size(kCategories));
  EXPECT_EQ(rows[0], "toolchain,deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1");
  std::vector<std::string> lone = split_lines(score({"--csv"}).out);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::size_t per_toolchain = rows.size() - 1;
    const std::string t = (i <= per_toolchain / 2 ? a_ : b_) + ",";
    EXPECT_EQ(rows[i], t + lone.at(1 + (i - 1) % (per_toolchain / 2)));
  }
  ProcessRun table = score_corpus({});
  ASSERT_EQ(table.exit_status, 0) << table.err;
  std::vector<std::string> lines = split_lines(table.out);
  ASSERT_EQ(lines.size(), rows.size());
  EXPECT_TRUE(lines[0].starts_with("toolchain ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(a_ + "  " + deliverables()[0].name + " ")) << lines[1];
}

// A list of another toolchain's build is named as such; what is not scored
// is said, and a corpus with no list at all is refused.
TEST_F(ScoreCorpus, SaysWhatItDoesNotScoreAndWhichFileAListFits) {
  const Deliverable& a = deliverables()[0];
  const Deliverable& b = deliverables()[2];
  ASSERT_NE(a.processor, b.processor);
  const std::string near_a = compiler_name_ + "_binutils-2.40_glibc-2.36-9+deb12u4";
  fs::remove_all(corpus_lists_ / a_);
  fs::remove_all(corpus_lists_ / b_);
  fs::create_directories(corpus_lists_ / b_);
  fs::create_directories(corpus_lists_ / "other");
  fs::create_directories(corpus_lists_ / near_a);
  for (const Deliverable& d : deliverables())
    if (d.name != b.name) fs::remove(corpus_ / b_ / d.name);
  fs::copy_file(lists_ / (a.name + ".instructions"), corpus_lists_ / b_ / (b.name + ".instructions"));
  fs::copy_file(lists_ / (a.name + ".starts"), corpus_lists_ / (a.name + ".starts"));
  ProcessRun r = score_corpus({});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find(b_ + "/" + b.name + " instructions: the list fits " + a_ + "/" + a.name + " better"), std::string::npos)
      << r.out;
  const auto warned = warnings_of(r.err);
  EXPECT_TRUE(has(warned, corpus_ / a_, "not scored: no folder of its lists, " + (corpus_lists_ / a_).string())) << r.err;
  EXPECT_TRUE(has(warned, corpus_lists_ / "other", "not scored: " + corpus_.string() + " holds no toolchain of this name"))
      << r.err;
  EXPECT_TRUE(has(warned, corpus_lists_ / near_a,
                  "not scored: " + corpus_.string() + " holds no toolchain of this name; the nearest is " + a_))
      << r.err;
  EXPECT_TRUE(has(warned, corpus_lists_ / (a.name + ".starts"),
                  "not scored: the lists of a corpus go in a folder per toolchain, " +
                      (corpus_lists_ / "TOOLCHAIN" / (a.name + ".starts")).string()))
      << r.err;
  // The files gone from b_'s folder are still in its index and sums.
  EXPECT_TRUE(has(warned, corpus_ / b_ / a.name, "listed in " + (corpus_ / "SHA256SUMS").string() + ", but no regular file is there"))
      << r.err;

  fs::remove_all(corpus_lists_ / b_);
  ProcessRun none = score_corpus({});
  EXPECT_EQ(none.exit_status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find(corpus_lists_.string() + ": holds no list named TOOLCHAIN/DELIVERABLE.CATEGORY"), std::string::npos)
      << none.err;
  ProcessRun no_corpus =
      pinned(run_process({GROUNDTRUTH, "score", (corpus_ / "docs").string(), "--lists", corpus_lists_.string()}));
  EXPECT_EQ(no_corpus.exit_status, 2);
  EXPECT_NE(no_corpus.err.find("docs: holds no deliverable"), std::string::npos) << no_corpus.err;
}

// The same in the lists folder of a corpus's toolchain.
TEST_F(ScoreCorpus, EveryEntryOfAToolchainsListsIsScoredOrNamed) {
  std::map<fs::path, std::string> expected = plant_strays(corpus_lists_ / b_);
  ProcessRun r = score_corpus({"--csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(warnings_of(r.err), (std::multimap<fs::path, std::string>(expected.begin(), expected.end())));
}

// A toolchain folder's name that is no UTF-8 is a JSON key with U+FFFD in
// it, as describe writes such bytes; nothing stops the output.
TEST_F(ScoreCorpus, JsonReplacesANameThatIsNoUtf8) {
  const std::string odd = compiler_name_ + "_binutils-2.40_glibc-\xff";
  fs::rename(corpus_ / b_, corpus_ / odd);
  fs::rename(corpus_lists_ / b_, corpus_lists_ / odd);
  ProcessRun r = score_corpus({"--json"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  json scores = json::parse(r.out);  // throws on invalid UTF-8
  EXPECT_TRUE(scores.contains(compiler_name_ + "_binutils-2.40_glibc-\xef\xbf\xbd")) << r.out.substr(0, 200);
  EXPECT_TRUE(scores.contains(a_));
}

// A corpus is held to what it says of itself: a file that fails its hash is
// an error naming it; a folder whose files another toolchain built than its
// name, toolchain.txt and index say, two folders of the same files, and
// claims nothing backs or that disagree are each named.
TEST_F(ScoreCorpus, IsHeldToItsOwnSumsIndexAndToolchains) {
  const fs::path pristine = scratch_.dir() / "pristine";
  fs::copy(corpus_, pristine, fs::copy_options::recursive);
  const fs::path sums = corpus_ / "SHA256SUMS", index = corpus_ / "index.json";
  const std::string family = compiler_said_.substr(0, compiler_said_.find(' '));
  const std::string fake = compiler_name_.substr(0, compiler_name_.find('-')) + "-99.1.0_binutils-2.40_glibc-2.36-9+deb12u15";
  const std::string d = deliverables()[1].name;
  auto append = [](const fs::path& file) { std::ofstream(file, std::ios::app) << "x"; };
  auto fake_folder = [&] {
    add_toolchain(fake, family + " 99.1.0, binutils 2.40, glibc 2.36", "");
    seal();
  };
  std::string all_built;
  for (const Deliverable& x : deliverables()) all_built += (all_built.empty() ? "" : ", ") + x.name;
  const std::string fake_line = "not the toolchain its files record: its name, toolchain.txt and index.json say " + family +
                                " 99.1.0, yet in .comment " + all_built + " record " + compiler_said_;
  const std::string same_line = "holds the same files as " + (corpus_ / a_).string() +
                                ", byte for byte: one build under two toolchains' names";
  struct Case {
    const char* name;
    std::function<void()> make;
    int exit_status;
    std::vector<std::pair<fs::path, std::string>> warnings;  // each among the warnings
    std::string error;                                       // the last line, when the run stops
  };
  const fs::path changed = corpus_ / b_ / d;
  const std::string sealed_hash = sha256_of(changed);
  const Case cases[] = {
      {"FileFailsItsSum", [&] { append(changed); }, 2, {},
       changed.string() + ": its SHA-256 is %HASH%, not " + sealed_hash + " as " + sums.string() +
           " says: it is not the file the corpus was made with"},
      {"FileFailsItsIndexEntry",
       [&] {
         std::string kept = [&] { std::ifstream in(index); return std::string(std::istreambuf_iterator<char>(in), {}); }();
         append(changed);
         seal();
         std::ofstream(index) << kept;
       },
       2, {},
       changed.string() + ": its SHA-256 is %HASH%, not " + sealed_hash + " as " + index.string() +
           " says: it is not the file the corpus was made with"},
      {"FolderNamedForAnotherToolchain", fake_folder, 0,
       {{corpus_ / fake, fake_line}, {corpus_ / fake, same_line}}, ""},
      // The case as found: the folder above, and a file of it that no longer matches its sum.
      {"FolderNamedForAnotherToolchainAndAFileChanged",
       [&] {
         fake_folder();
         append(corpus_ / fake / d);
       },
       2, {}, (corpus_ / fake / d).string() + ": its SHA-256 is "},
      {"ClaimsWithNothingBehindThem",
       [&] {
         fs::remove(sums);
         fs::remove(index);
         fs::remove(corpus_ / b_ / "toolchain.txt");
       },
       0,
       {{corpus_, "has no SHA256SUMS: its files' bytes are not checked"},
        {corpus_, "has no index.json: nothing says which file is which toolchain's"},
        {corpus_ / b_, "has no toolchain.txt: nothing in it says which toolchain built its files"}},
       ""},
      {"ToolchainTxtDisagreesWithItsName",
       [&] {
         std::ofstream(corpus_ / b_ / "toolchain.txt") << "x\n" << compiler_said_ << ", binutils 2.44, glibc 2.41\n";
         seal();
       },
       0,
       {{corpus_ / b_ / "toolchain.txt", "says binutils 2.44, its folder's name binutils 2.40"},
        {corpus_ / b_ / "toolchain.txt", "says glibc 2.41, its folder's name glibc 2.36-9+deb12u15"}},
       ""},
      {"FileInNeitherList",
       [&] {
         fs::remove(corpus_ / a_ / d);
         seal();
         fs::copy_file(corpus_ / b_ / d, corpus_ / a_ / d);
       },
       0,
       {{corpus_ / a_ / d, "not in " + sums.string() + ": its bytes are not checked"},
        {corpus_ / a_ / d, "not in " + index.string() + ": nothing says whose build it is"}},
       ""},
      // sha256sum escapes a backslash in a name, and marks the line so.
      {"FileOfAnEscapedNameFailsItsSum",
       [&] {
         const fs::path odd = corpus_ / b_ / "odd\\name";
         std::ofstream(odd) << "a";
         std::string line = run_process({SHA256SUM, odd.string()}).out;
         ASSERT_TRUE(line.starts_with("\\")) << line;
         line.replace(line.find(corpus_.string() + "/"), corpus_.string().size() + 1, "");
         std::ofstream(sums, std::ios::app) << line;
         append(odd);
       },
       2, {}, (corpus_ / b_ / "odd\\name").string() + ": its SHA-256 is "},
      {"SumsNotAsSha256sumWritesThem", [&] { std::ofstream(sums) << "not a sum\n"; }, 2, {},
       sums.string() + ": line 1: not 'SHA256  PATH' as sha256sum writes it"},
      // An entry of no path names no file; every file is then in no entry.
      {"IndexOfAnEmptyPath",
       [&] { std::ofstream(index) << R"({"files": [{"path": "", "sha256": "", "toolchain": {"name": "", "compiler": ""}}]})"; },
       0, {{corpus_ / a_ / d, "not in " + index.string() + ": nothing says whose build it is"}}, ""},
      {"IndexNotJson", [&] { std::ofstream(index) << "{"; }, 2, {}, index.string() + ": is not JSON"},
      {"IndexOfAnotherShape", [&] { std::ofstream(index) << R"({"files": [{"path": 1}]})"; }, 2, {},
       index.string() + ": is not a release's index: files[0] has no \"toolchain\" object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(corpus_);
    fs::copy(pristine, corpus_, fs::copy_options::recursive);
    c.make();
    ProcessRun r = score_corpus({});
    EXPECT_EQ(r.exit_status, c.exit_status) << r.err;
    const auto warned = warnings_of(c.error.empty() ? r.err : r.err.substr(0, r.err.rfind('\n', r.err.size() - 2) + 1));
    for (const auto& [subject, problem] : c.warnings) EXPECT_TRUE(has(warned, subject, problem)) << problem << "\n" << r.err;
    if (c.error.empty()) continue;
    EXPECT_EQ(r.out, "");
    std::string error = c.error;
    if (auto at = error.find("%HASH%"); at != std::string::npos) error.replace(at, 6, sha256_of(changed));
    std::vector<std::string> lines = split_lines(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("groundtruth score: " + error)) << r.err;
  }
}

}  // namespace
}  // namespace sample_test
