// groundtruth score FILE [--symbols TWIN] [--hex] [--json] LISTS...: a tool's
// lists (function starts, ranges, instruction starts, jump tables, call
// edges, non-returning functions) against the file's facts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "arguments.h"
#include "score_categories.h"
#include "score_list.h"
#include "text.h"
#include "verbs.h"

namespace groundtruth {

namespace {

constexpr const char* kUsage =
    "groundtruth score FILE [--symbols TWIN] [--hex] [--json] [--starts LIST] [--ranges LIST] "
    "[--instructions LIST] [--jump-tables LIST] [--edges LIST] [--non-returning LIST] (at least one LIST; "
    "--starts LIST --ranges reads ranges from the starts list)";

// Lists larger than this are refused; the cap is on the bytes read, so a file
// that grows while it is read cannot pass it.
constexpr std::size_t kMaxListBytes = std::size_t{64} << 20;

// The system's reason for the last failed call.
std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

// The list's whole text, or "" with `problem` set.
std::string read_list(const std::string& path, std::string& problem) {
  // Only a regular file is read: a device could hand out one endless line,
  // and a FIFO would block the open.
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) {
    problem = "cannot open the start list: " + ec.message();
    return "";
  }
  if (!std::filesystem::is_regular_file(status)) {
    problem = "the start list is not a regular file";
    return "";
  }
  errno = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    problem = "cannot open the start list: " + reason(errno);
    return "";
  }
  std::string text;
  char chunk[1 << 16];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) {
    if (text.size() + got > kMaxListBytes) {
      problem = "the start list has more than " + std::to_string(kMaxListBytes) + " bytes";
      return "";
    }
    text.append(chunk, got);
  }
  if (std::ferror(file.get())) {
    problem = "cannot read the start list: " + reason(errno);
    return "";
  }
  return text;
}

// One error line about a list: its path and the problem, both bounded.
void report_list_problem(const std::string& path, const std::string& problem) {
  std::cerr << "groundtruth score: " << one_line(path, kEchoedFieldBytes) << ": "
            << one_line(problem, kEchoedProblemBytes) << "\n";
}

std::optional<ScoreCategory> category_named(const std::string& name) {
  for (auto c : {ScoreCategory::starts, ScoreCategory::ranges, ScoreCategory::instructions,
                 ScoreCategory::jump_tables, ScoreCategory::edges, ScoreCategory::non_returning})
    if (name == to_string(c)) return c;
  return std::nullopt;
}



}  // namespace

int verb_score(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments("score", kUsage, args, true);
  if (!parsed) return 2;
  if (parsed->help) return 0;

  struct List {
    ScoreCategory category;
    std::string path;
    std::string text;
    std::vector<ListLine> lines;
  };
  std::vector<List> lists;
  for (const auto& [name, path] : parsed->lists) {
    List l{*category_named(name), path, "", {}};
    std::string problem;
    l.text = read_list(path, problem);
    if (problem.empty()) {
      try {
        l.lines = parse_list(l.text, list_shape(l.category), parsed->hex, path);
      } catch (const FileError& e) {
        std::cerr << "groundtruth score: " << e.what() << "\n";
        return 2;
      }
    }
    if (!problem.empty()) {
      report_list_problem(path, problem);
      return 2;
    }
    lists.push_back(std::move(l));
  }

  std::optional<Facts> read = read_facts_or_report("score", *parsed);
  if (!read) return 2;
  const Facts& facts = *read;
  if (facts.functions.empty()) {
    std::cerr << "groundtruth score: " << one_line(parsed->file, kEchoedFieldBytes)
              << ": no program functions found to score against\n";
    return 2;
  }

  std::vector<CategoryScore> scores;
  for (const auto& l : lists) {
    scores.push_back(score_category(facts, l.category, l.lines));
    if (l.lines.empty()) {
      std::cerr << "groundtruth score: warning: " << one_line(l.path, kEchoedFieldBytes) << ": the list is empty\n";
    }
    if (!parsed->hex) {
      if (auto as_hex = more_true_positives_as_hex(facts, scores.back(), l.text))
        std::cerr << "groundtruth score: warning: " << one_line(l.path, kEchoedFieldBytes)
                  << ": bare numbers were read as decimal; read as hex they give " << *as_hex
                  << " true positives, not " << scores.back().true_positives << ": pass --hex if they are hex\n";
    }
  }
  std::string out = parsed->json ? scores_json_text(facts, scores) : format_scores(facts, scores);
  std::cout << out;  // main makes sure it is written
  return 0;
}

}  // namespace groundtruth
