// The built deliverables as the end-to-end tests see them.
#pragma once

#include <string>
#include <vector>

namespace sample_test {

inline std::string deliverable(const std::string& name) { return SAMPLE_DELIVERABLE_DIR "/" + name; }

// The three builds of the full variant, which read two numbers.
inline const std::vector<std::string> kFullVariant = {"sample-i386-static", "sample-i386-dynamic",
                                                      "sample-x86_64-dynamic"};

// The build of the reduced variant, which reads one number.
inline const std::string kReducedVariant = "sample-x86_64-reduced-static";

// A deliverable's name as a test-name suffix (no dashes).
inline std::string test_suffix(std::string name) {
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

}  // namespace sample_test
