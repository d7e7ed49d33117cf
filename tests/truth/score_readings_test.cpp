// The score's two readings on every deliverable, with lists made from the
// file's own manifest: what a sound analysis finds scores perfectly by the
// sound reading, and the run-time reading tells it apart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "deliverables.h"
#include "manifest_lists.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"
#include "whole_output.h"

namespace sample_test {
namespace {

using nlohmann::json;

// The run's JSON, its whole text compared too (whole_output.h) under `tag`.
json run_json(const std::vector<std::string>& argv, const std::string& tag) {
  ProcessRun r = run_process(argv);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(is_expected_output(r, EXPECTED_VERB_OUTPUTS, tag));
  return json::parse(r.out);
}

class ScoreReadings : public testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override { manifest_ = manifest_of(GetParam()); }
  // score FILE --reading READING --json --CATEGORY LIST: the category's object.
  json score(const std::string& category, const std::string& list, const char* reading) {
    std::vector<std::string> argv = {GROUNDTRUTH, "score"};
    for (const std::string& a : file_arguments(GetParam())) argv.push_back(a);
    for (const char* a : {"--json", "--reading", reading}) argv.push_back(a);
    argv.push_back("--" + category);
    argv.push_back(scratch_.write(category, list));
    json all = run_json(argv, category + "-" + reading);
    return all.at(category);
  }
  json manifest_;
  ScratchFolder scratch_;
};

// The functions without a return path, as a sound analysis finds them.
TEST_P(ScoreReadings, FunctionsWithoutAReturnPathAreTheSoundNonReturning) {
  std::string list;
  std::size_t returning = 0;
  for (const auto& f : manifest_.at("non_returning")) {
    if (f.at("has_return_path")) ++returning;
    else list += std::to_string(f.at("start").get<uint64_t>()) + "\n";
  }
  ASSERT_FALSE(list.empty());
  json sound = score("non-returning", list, "sound");
  EXPECT_EQ(sound.at("f1"), 1.0) << sound.dump(1);
  EXPECT_EQ(sound.at("reading"), "sound");
  json run_time = score("non-returning", list, "run-time");
  EXPECT_EQ(run_time.at("false_negatives"), returning) << run_time.dump(1);
  EXPECT_EQ(run_time.at("reading"), "run-time");
}

// Blocks cut after every call that never returns to a sound analysis, and
// the code after it listed too, as a linear reading decodes it: no false
// block by the sound reading; by the run-time one, which has no such cut,
// the cuts are false.
TEST_P(ScoreReadings, BlocksSplitAfterACallThatNeverReturnsAreSound) {
  std::string list;
  std::size_t split = 0;
  for (const auto& b : manifest_.at("blocks")) {
    const uint64_t start = b.at("start"), end = b.at("end");
    const json& after = b.at("only_after_noreturn_call");
    if (!after.is_null() && after.at("sound") && after.at("from").get<uint64_t>() > start) {
      const uint64_t from = after.at("from");
      list += std::to_string(start) + " " + std::to_string(from) + "\n" + std::to_string(from) + " " +
              std::to_string(end) + "\n";
      ++split;
    } else {
      list += std::to_string(start) + " " + std::to_string(end) + "\n";
    }
  }
  ASSERT_GT(split, 0u);  // main's code after its call of NonReturnCallTestEasy
  json sound = score("blocks", list, "sound");
  EXPECT_EQ(sound.at("false_positives"), 0) << sound.dump(1);
  EXPECT_EQ(sound.at("false_negatives"), 0) << sound.dump(1);
  EXPECT_EQ(sound.at("not_reached").at("listed").size(), split) << sound.dump(1);
  json run_time = score("blocks", list, "run-time");
  EXPECT_EQ(run_time.at("false_positives"), 2 * split) << run_time.dump(1);
  EXPECT_EQ(run_time.at("false_negatives"), split) << run_time.dump(1);
}

// One file's scores as CSV: a row per list, the file's name first, and a
// ratio of nothing an empty field.
TEST_P(ScoreReadings, OneFileAsCsv) {
  std::vector<std::string> argv = {GROUNDTRUTH, "score"};
  for (const std::string& a : file_arguments(GetParam())) argv.push_back(a);
  for (const char* a : {"--csv", "--reading", "sound", "--starts"}) argv.push_back(a);
  argv.push_back(scratch_.write("starts", "0x10\n"));  // outside the program: nothing listed there
  ProcessRun r = run_process(argv);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::size_t functions = manifest_.at("functions").size();
  EXPECT_EQ(r.out, "deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1\n" +
                       GetParam().name + ",starts,program,sound,0,0," + std::to_string(functions) + ",,0.0000,0.0000\n");
}

INSTANTIATE_TEST_SUITE_P(Deliverables, ScoreReadings, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
