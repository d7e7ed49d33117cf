// SHA-256 of a file's bytes, as lower-case hex.
#pragma once

#include <string>

namespace groundtruth {

// Throws FileError when the file cannot be read.
std::string file_sha256(const std::string& path);

}  // namespace groundtruth
