// What `groundtruth score FILE` says of a list beside its score: a list made
// from the same deliverable of another toolchain's folder in a corpus, a
// list of another category, a list saved with a byte-order mark.
#include <gtest/gtest.h>

#include <filesystem>

#include "deliverables.h"
#include "manifest_lists.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "whole_output.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

const Deliverable& dynamic_i386() { return deliverable({.processor = Processor::i386, .linking = Linking::dynamically}); }
const Deliverable& static_i386() { return deliverable({.processor = Processor::i386, .linking = Linking::statically}); }

// A field of each of the deliverable's manifest items, one a line.
std::string manifest_list(const Deliverable& d, const std::string& member, const std::string& field) {
  return manifest_field_list(manifest_of(d), member, field);
}

ProcessRun score(const std::string& file, const std::vector<std::string>& more) {
  std::vector<std::string> argv = {GROUNDTRUTH, "score", file};
  argv.insert(argv.end(), more.begin(), more.end());
  return run_process(argv);
}

// In a corpus (a folder of toolchain folders), one file scored alone: a list
// that fits the same deliverable of another toolchain's folder is named so.
// The other toolchain's build stands in here as the static file under the
// dynamic one's name, whose functions lie elsewhere.
TEST(ScoreHints, NameTheSiblingToolchainsFileAListFits) {
  ScratchFolder scratch;
  const std::string name = dynamic_i386().name;
  for (const char* toolchain : {"gcc-a", "gcc-b"}) fs::create_directories(scratch.dir() / toolchain);
  fs::copy_file(dynamic_i386().path, scratch.dir() / "gcc-a" / name);
  fs::copy_file(static_i386().path, scratch.dir() / "gcc-b" / name);
  const std::string list = scratch.write("starts", manifest_list(static_i386(), "functions", "start"));
  ProcessRun r = score((scratch.dir() / "gcc-a" / name).string(), {"--starts", list});
  EXPECT_TRUE(is_expected_output(r, EXPECTED_VERB_OUTPUTS));
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("diagnosis: the list fits gcc-b/" + name + " better: 12 of its 12 found there, 0 here\n"),
            std::string::npos)
      << r.out;
}

// Block starts given as function starts, and control-flow edges as call
// edges: each is named with the category it fits.
TEST(ScoreHints, NameTheCategoryAListFits) {
  ScratchFolder scratch;
  const Deliverable& d = dynamic_i386();
  ProcessRun blocks = score(d.path, {"--starts", scratch.write("blocks", manifest_list(d, "blocks", "start"))});
  EXPECT_TRUE(is_expected_output(blocks, EXPECTED_VERB_OUTPUTS, "blocks"));
  ASSERT_EQ(blocks.exit_status, 0) << blocks.err;
  EXPECT_NE(blocks.out.find("read as --blocks, "), std::string::npos) << blocks.out;
  EXPECT_NE(blocks.out.find(" as --starts: it may be a list for --blocks\n"), std::string::npos) << blocks.out;
  ProcessRun instructions = score(d.path, {"--starts", scratch.write("instructions", manifest_list(d, "instructions", "at"))});
  EXPECT_TRUE(is_expected_output(instructions, EXPECTED_VERB_OUTPUTS, "instructions"));
  EXPECT_NE(instructions.out.find(": it may be a list for --instructions\n"), std::string::npos) << instructions.out;
}

// A list saved with a UTF-8 byte-order mark reads as without it, and a
// warning says the mark was there.
TEST(ScoreHints, AByteOrderMarkIsSkippedAndSaid) {
  ScratchFolder scratch;
  const Deliverable& d = dynamic_i386();
  const std::string starts = manifest_list(d, "functions", "start");
  ProcessRun plain = score(d.path, {"--starts", scratch.write("plain", starts)});
  ProcessRun marked = score(d.path, {"--starts", scratch.write("marked", "\xef\xbb\xbf" + starts)});
  EXPECT_TRUE(is_expected_output(plain, EXPECTED_VERB_OUTPUTS, "plain"));
  EXPECT_TRUE(is_expected_output(marked, EXPECTED_VERB_OUTPUTS, "marked"));
  ASSERT_EQ(marked.exit_status, 0) << marked.err;
  EXPECT_EQ(marked.out, plain.out);
  EXPECT_NE(marked.err.find(": the list starts with a UTF-8 byte-order mark, which was skipped\n"), std::string::npos)
      << marked.err;
  EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace sample_test
