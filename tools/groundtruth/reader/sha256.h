// SHA-256 of a file's bytes, as lower-case hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace groundtruth {

std::string sha256_hex(std::span<const uint8_t> bytes);

// Of the file at `path`, read a piece at a time, so that a large file costs
// no memory; throws FaultError when it cannot be read. The caller opens only
// a regular file (a FIFO would block the open).
std::string sha256_of_file(const std::string& path);

}  // namespace groundtruth
