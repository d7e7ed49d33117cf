// The page `groundtruth score --html` writes, rendered by headless Chromium
// as a person's browser would: it renders, every mark stands where the JSON
// score of the same run says (one per item right, missed, false, ignored or
// not reached, per category), and it fetches nothing. The page and its
// screenshot are kept in the test's output folder, score-page/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "deliverables.h"
#include "manifest_lists.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "whole_output.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Chromium headless, with a profile of its own and nothing fetched in the
// background; it needs more address space than a test's run allows.
ProcessRun chromium(const ScratchFolder& scratch, const std::vector<std::string>& what) {
  std::vector<std::string> argv = {CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + (scratch.dir() / "profile").string()};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.insert(argv.end(), what.begin(), what.end());
  return run_process(argv, {.timeout = std::chrono::seconds(60), .address_space = RLIM_INFINITY});
}

// (category, mark) -> how many marks the DOM holds.
std::map<std::pair<std::string, std::string>, std::size_t> marks_in(const std::string& dom) {
  static const std::regex mark(R"re(<span class="mark ([a-z-]+)(?: after-noreturn)?" data-category="([a-z-]+)")re");
  std::map<std::pair<std::string, std::string>, std::size_t> out;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), mark); it != std::sregex_iterator(); ++it)
    ++out[{(*it)[2].str(), (*it)[1].str()}];
  return out;
}

TEST(ScorePage, RendersWithEveryMarkWhereTheScoreSays) {
  const Deliverable& d = deliverable({.processor = Processor::i386, .linking = Linking::dynamically});
  ScratchFolder scratch;
  const json manifest = manifest_of(d);

  // Lists with every kind of mark: instructions with three left out and one
  // inside an instruction; blocks cut after main's call that never returns,
  // the code after it listed (not reached, by the sound reading); ranges
  // with one of no length (ignored); all four nonret functions (three false
  // to the sound reading); block starts as function starts (false ones).
  std::string instructions = manifest_field_list(manifest, "instructions", "at");
  instructions = instructions.substr(instructions.find('\n', instructions.find('\n', instructions.find('\n') + 1) + 1) + 1);
  instructions += std::to_string(manifest.at("instructions")[0].at("at").get<uint64_t>() + 2) + "\n";
  std::string blocks;
  for (const auto& b : manifest.at("blocks")) {
    const uint64_t start = b.at("start"), end = b.at("end");
    const json& after = b.at("only_after_noreturn_call");
    std::vector<uint64_t> cuts = {start};
    if (!after.is_null() && after.at("sound") && after.at("from").get<uint64_t>() > start) cuts.push_back(after.at("from"));
    cuts.push_back(end);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) blocks += std::to_string(cuts[i]) + " " + std::to_string(cuts[i + 1]) + "\n";
  }
  std::string ranges;
  for (const auto& f : manifest.at("functions"))
    ranges += std::to_string(f.at("start").get<uint64_t>()) + " " + std::to_string(f.at("end").get<uint64_t>()) + "\n";
  ranges += std::to_string(manifest.at("functions")[1].at("start").get<uint64_t>() + 4) + " " +
            std::to_string(manifest.at("functions")[1].at("start").get<uint64_t>() + 4) + "\n";
  const std::vector<std::pair<std::string, std::string>> lists = {
      {"instructions", instructions}, {"blocks", blocks}, {"ranges", ranges},
      {"non-returning", manifest_field_list(manifest, "non_returning", "start")},
      {"starts", manifest_field_list(manifest, "blocks", "start")}};

  fs::create_directories(SCORE_PAGE_DIR);
  const fs::path page = fs::path(SCORE_PAGE_DIR) / "score-page.html";
  std::vector<std::string> argv = {GROUNDTRUTH, "score", d.path, "--json", "--reading", "sound", "--per-function",
                                   "--html", page.string()};
  for (const auto& [category, text] : lists) {
    argv.push_back("--" + category);
    argv.push_back(scratch.write(category, text));
  }
  ProcessRun scored = run_process(argv);
  ASSERT_EQ(scored.exit_status, 0) << scored.err;
  EXPECT_TRUE(is_expected_output(scored, EXPECTED_VERB_OUTPUTS));
  const json score = json::parse(scored.out);

  // Self-contained: no script, no style sheet or picture fetched; the only
  // URL is the SVG namespace, which names and fetches nothing.
  const std::string html = read_file(page);
  for (const char* fetching : {"<script", "<link", "<img", "<iframe", "src=", "@import"})
    EXPECT_EQ(html.find(fetching), std::string::npos) << fetching;
  EXPECT_EQ(std::regex_replace(html, std::regex("xmlns=\"http://www.w3.org/2000/svg\""), "").find("://"), std::string::npos);

  ProcessRun dom = chromium(scratch, {"--dump-dom", "file://" + page.string()});
  ASSERT_EQ(dom.exit_status, 0) << dom.err;
  ASSERT_NE(dom.out.find("<table class=\"categories\">"), std::string::npos) << dom.out.substr(0, 400);
  const auto marks = marks_in(dom.out);
  std::size_t not_reached = 0, ignored = 0;
  for (const auto& list : lists) {
    const std::string& category = list.first;
    SCOPED_TRACE(category);
    const json& s = score.at(category);
    auto count = [&](const char* mark) {
      auto it = marks.find({category, mark});
      return it == marks.end() ? std::size_t{0} : it->second;
    };
    EXPECT_EQ(count("right"), s.at("true_positives"));
    EXPECT_EQ(count("missed"), s.at("false_negatives"));
    EXPECT_EQ(count("false"), s.at("false_positives"));
    EXPECT_EQ(count("ignored"), s.at("ignored_items").size());
    EXPECT_EQ(count("not-reached"), s.at("not_reached").at("listed").size());
    not_reached += count("not-reached");
    ignored += count("ignored");
  }
  // Each kind of mark is there to be counted.
  EXPECT_GT(not_reached, 0u);
  EXPECT_GT(ignored, 0u);
  EXPECT_GT(score.at("non-returning").at("false_positives").get<std::size_t>(), 0u);
  EXPECT_GT(score.at("instructions").at("false_negatives").get<std::size_t>(), 0u);
  // Code after a call that never returns has its own mark, in main.
  EXPECT_NE(dom.out.find("<span class=\"mark after sound\""), std::string::npos);
  // A block picture per function.
  const std::regex svg("<svg ");
  EXPECT_EQ(static_cast<std::size_t>(std::distance(std::sregex_iterator(dom.out.begin(), dom.out.end(), svg),
                                                   std::sregex_iterator())),
            manifest.at("functions").size());

  const fs::path screenshot = fs::path(SCORE_PAGE_DIR) / "score-page.png";
  fs::remove(screenshot);
  ProcessRun shot = chromium(scratch, {"--screenshot=" + screenshot.string(), "--window-size=1400,1800",
                                       "file://" + page.string()});
  ASSERT_EQ(shot.exit_status, 0) << shot.err;
  EXPECT_TRUE(read_file(screenshot).starts_with("\x89PNG\r\n\x1a\n"));
}

}  // namespace
}  // namespace sample_test
