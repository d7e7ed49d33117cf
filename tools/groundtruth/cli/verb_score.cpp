// groundtruth score FILE [--symbols TWIN] --starts LIST [--ranges]: a tool's
// function starts against the file's facts.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "score.h"
#include "text.h"
#include "arguments.h"
#include "verbs.h"

namespace groundtruth {

int verb_score(const std::vector<std::string>& args) {
  auto parsed = parse_verb_arguments(
      "score", "groundtruth score FILE [--symbols TWIN] --starts LIST [--ranges]", args, true);
  if (!parsed) return 2;
  // Only a regular file of a sane size is read: a device could hand out one
  // endless line, and a FIFO would block the open.
  constexpr uintmax_t kMaxListBytes = uintmax_t{64} << 20;
  std::error_code ec;
  auto status = std::filesystem::status(*parsed->starts, ec);
  std::string problem;
  if (ec) {
    problem = "cannot open the start list: " + ec.message();
  } else if (!std::filesystem::is_regular_file(status)) {
    problem = "the start list is not a regular file";
  } else if (std::filesystem::file_size(*parsed->starts, ec) > kMaxListBytes) {
    problem = "the start list has more than " + std::to_string(kMaxListBytes) + " bytes";
  }
  std::ifstream list;
  if (problem.empty()) {
    errno = 0;
    list.open(*parsed->starts);
    if (!list) problem = std::string("cannot open the start list: ") + (errno != 0 ? std::strerror(errno) : "unknown reason");
  }
  const std::string shown_list = one_line(*parsed->starts, kEchoedFieldBytes);
  if (!problem.empty()) {
    std::cerr << "groundtruth score: " << shown_list << ": " << problem << "\n";
    return 2;
  }
  std::vector<ListedFunction> listed;
  try {
    listed = parse_start_list(list, parsed->ranges);
  } catch (const StartListError& e) {
    std::cerr << "groundtruth score: " << shown_list << ": " << one_line(e.what(), kEchoedProblemBytes) << "\n";
    return 2;
  }
  std::optional<Facts> read = read_facts_or_report("score", *parsed);
  if (!read) return 2;
  const Facts& facts = *read;
  if (facts.functions.empty()) {
    std::cerr << "groundtruth score: " << one_line(parsed->file, kEchoedFieldBytes)
              << ": no program functions found to score against\n";
    return 2;
  }
  std::cout << format_score(score_starts(facts, listed));
  return 0;
}

}  // namespace groundtruth
