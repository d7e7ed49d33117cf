// SHA-256 of a file's bytes, as lower-case hex.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace groundtruth {

std::string sha256_hex(std::span<const uint8_t> bytes);

}  // namespace groundtruth
