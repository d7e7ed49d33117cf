// Whether the deliverables built here are the bytes README.md records for
// the toolchain it was measured on, and how a test compares output that was
// measured there with output of another toolchain's build.
#pragma once

#include <string>

namespace sample_test {

// True when every deliverable's SHA-256 is the one README.md's first block of
// recorded hashes (under its first "    toolchain: " line) gives, the build
// whose outputs the README and the expected texts of the tests show.
bool built_as_the_readme_records();

// The text with every number in it (decimal, hex, with or without 0x) made
// '#': what output of another toolchain's build, whose code lies elsewhere,
// still has in common with the recorded one.
std::string without_numbers(const std::string& text);

}  // namespace sample_test
