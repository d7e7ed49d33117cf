// The score page's structure on the made-up deliverable of synthetic_facts.h:
// names from the file are escaped wherever the page shows them, a mark
// stands in its function's row (or, for an address in no function, in the
// table after them), and a corpus's page opens with a row per toolchain and
// deliverable that leads to its part. Chromium renders a real one in
// tests/truth/score_page_test.cpp.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "category_traits.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "score_page.h"
#include "score_run_of.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

CategoryScore scored(const Facts& facts, ScoreCategory c, const char* text, ScoreScope scope = ScoreScope::program) {
  return score_list(facts, c, parse_list(text, list_shape(c), false, "list"), scope);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A C library function of the file scope named with markup.
TEST(ScorePageParts, EscapesTheFilesNames) {
  Found found = synthetic_found();
  found.file_functions[4].names = {"<b>printf&\"'"};
  const Facts facts = build_facts(std::move(found));
  const std::string page =
      score_page_html(run_of(facts, {scored(facts, ScoreCategory::starts, "0x1000\n0x3010\n0x3004\n", ScoreScope::file)}));
  EXPECT_EQ(page.find("<b>printf"), std::string::npos);
  EXPECT_NE(page.find("&lt;b&gt;printf&amp;&quot;&#39;"), std::string::npos) << page;
}

// Each mark in its row: the right instruction at main's start, the false one
// inside main's call in a row of its own, the one in number after the
// functions.
TEST(ScorePageParts, MarksStandInTheirRows) {
  const Facts facts = synthetic_facts();
  const std::string page = score_page_html(run_of(facts, {scored(facts, ScoreCategory::instructions, "0x1000\n0x1002\n0x1054\n")}));
  const std::string cell = "<td><span class=\"mark ";
  EXPECT_NE(page.find("data-at=\"0x1000\"><td>0x1000</td><td class=\"insn\">push ebp</td><td></td>" + cell + "right\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<tr class=\"not-an-instruction\" data-at=\"0x1002\"><td>0x1002</td><td class=\"insn\">(not the "
                      "start of an instruction)</td><td></td>" + cell + "false\""),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td>0x1054</td><td>instructions</td><td><span class=\"mark false\""), std::string::npos);
  EXPECT_EQ(count(page, "<span class=\"mark right\" data-category"), 1u);
  EXPECT_EQ(count(page, "<span class=\"mark missed\" data-category"), 15u);
  // A block picture per function.
  EXPECT_EQ(count(page, "<svg "), facts.functions().size());
}

TEST(ScorePageParts, ACorpusLeadsFromARowPerFileToItsPart) {
  const Facts facts = synthetic_facts();
  ScoreRun run;
  run.form = RunForm::corpus;
  run.files = {{"gcc-a", "sample-synthetic", borrowed(facts), {scored(facts, ScoreCategory::starts, "0x1000\n")}},
               {"gcc-b", "sample-synthetic", borrowed(facts), {scored(facts, ScoreCategory::starts, "0x1010\n")}}};
  const std::string page = score_page_html(run);
  for (const char* part : {"file-0", "file-1"}) {
    EXPECT_EQ(count(page, std::string("<a href=\"#") + part + "\">sample-synthetic</a>"), 1u) << part;
    EXPECT_EQ(count(page, std::string("<section class=\"file\" id=\"") + part + "\">"), 1u) << part;
  }
  EXPECT_NE(page.find("<h2>gcc-b/sample-synthetic</h2>"), std::string::npos);
}

// What the run warned of on standard error is on the page too, escaped.
TEST(ScorePageParts, ShowsTheRunsWarnings) {
  const Facts facts = synthetic_facts();
  ScoreRun run = run_of(facts, {scored(facts, ScoreCategory::starts, "0x1000\n")});
  run.warnings.push_back(Fault::warning("lists/<x>.starts", FaultPart::file, "the list is empty"));
  EXPECT_NE(score_page_html(run).find("<li>warning: lists/&lt;x&gt;.starts: the list is empty</li>"), std::string::npos);
}

}  // namespace
}  // namespace groundtruth
