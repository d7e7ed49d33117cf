// Captures the trace lines that a call writes to standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sample_test {

template <typename Call>
std::pair<int, std::vector<std::string>> traced(Call call) {
  testing::internal::CaptureStdout();
  int result = call();
  std::fflush(stdout);
  std::istringstream text(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return {result, lines};
}

using Lines = std::vector<std::string>;

}  // namespace sample_test
