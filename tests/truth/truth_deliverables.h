// The built deliverables, each with its twin when it is stripped, and the
// groundtruth command line that reads one.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_output.h"

namespace sample_test {

struct Deliverable {
  std::string name;
  std::string path;
  std::optional<std::string> twin;
};

inline void PrintTo(const Deliverable& d, std::ostream* os) { *os << d.name; }

inline std::vector<Deliverable> deliverables() {
  std::vector<Deliverable> out;
  for (const char* name : {"sample-i386-static", "sample-i386-dynamic", "sample-x86_64-dynamic",
                           "sample-x86_64-reduced-static"}) {
    Deliverable d{name, std::string(SAMPLE_DELIVERABLE_DIR "/") + name, std::nullopt};
    if (std::filesystem::exists(d.path + ".unstripped")) d.twin = d.path + ".unstripped";
    out.push_back(d);
  }
  return out;
}

// "groundtruth VERB FILE [--symbols TWIN]", quoted for the shell.
inline std::string groundtruth_command(const std::string& verb, const Deliverable& d) {
  std::string command = shell_quoted(GROUNDTRUTH) + " " + verb + " " + shell_quoted(d.path);
  if (d.twin) command += " --symbols " + shell_quoted(*d.twin);
  return command;
}

inline std::string test_name(const testing::TestParamInfo<Deliverable>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace sample_test
