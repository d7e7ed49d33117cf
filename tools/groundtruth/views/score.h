// Scores a tool's list of function starts against the deliverable's facts.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "facts.h"

namespace groundtruth {

// A line of a start list that is not an address (or, with ranges, a pair).
class StartListError : public std::runtime_error {
 public:
  StartListError(std::size_t line, const std::string& what);
  std::size_t line() const { return line_; }

 private:
  std::size_t line_;
};

// One entry of a start list; `end` is present when the list holds ranges.
struct ListedFunction {
  uint64_t start = 0;
  std::optional<uint64_t> end;
};

// One address per line, hex with 0x or decimal; with `ranges`, "start end"
// per line. Blank lines are skipped; a range that ends where it starts is
// kept and ignored by the score. Throws StartListError naming the line.
std::vector<ListedFunction> parse_start_list(std::istream& in, bool ranges);

// What lies at `address`: "inside F +0x12", "in number +0x4", "in the fill
// after F", or "between functions".
std::string describe_location(const Facts& facts, uint64_t address);

// A listed start that is no function's start, with what lies there.
struct FalseStart {
  uint64_t address = 0;
  std::string where;  // e.g. "inside DataInText +0x12", "in number"
};

struct Score {
  AddressRange scored;  // the program's code: first function start to the end of number
  std::size_t true_positives = 0;
  std::size_t false_positives = 0;
  std::size_t false_negatives = 0;
  std::size_t ignored = 0;     // listed addresses outside `scored`
  std::size_t duplicates = 0;  // lines that repeat an address already listed
  double precision = 0;
  double recall = 0;
  double f1 = 0;
  std::vector<const Function*> missed;  // in address order
  std::vector<FalseStart> false_starts;  // in address order
  // With ranges: of the true positives, how many also give the exact end.
  std::optional<std::size_t> ends_correct;
};

// Facts must name at least one function.
Score score_starts(const Facts& facts, const std::vector<ListedFunction>& listed);

// The report that `groundtruth score` prints.
std::string format_score(const Score& score);

}  // namespace groundtruth
