// A tool's list as the score verb reads it: the whole text of a regular file,
// or of standard input for the path "-", of bounded size.
#pragma once

#include <cstddef>
#include <string>

namespace groundtruth {

// Lists larger than this are refused; the cap is on the bytes read, so a file
// that grows while it is read cannot pass it.
constexpr std::size_t kMaxListBytes = std::size_t{64} << 20;

// The text of the list at `path`; `label` ("the edges list") names it in the
// problem of the FaultError thrown when it cannot be read.
std::string read_list_file(const std::string& path, const std::string& label);

// How errors and warnings name the list at `path`: "standard input" for "-".
std::string list_name(const std::string& path);

}  // namespace groundtruth
