/*
 * Hashes a file of any size through OpenSSL's EVP interface in 64 KiB pieces, so the whole file is
 * never held in memory.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "file_error.h"

namespace groundtruth {

std::string file_sha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError(path, "cannot open for hashing");

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("cannot set up SHA-256");
  std::array<char, 1 << 16> buffer;
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read usually falls short and sets the fail state, yet its bytes still count: 70000
    // bytes arrive as 65536 and then 4464.
    if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1)
      throw std::runtime_error("SHA-256 update failed");
  }
  // The loop ends on end of file and on failure alike; only bad() tells a read error apart.
  if (in.bad()) throw FileError(path, "read error while hashing");

  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) throw std::runtime_error("SHA-256 failed");
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    char pair[3];
    // Two digits per byte keep leading zeros, so 0x0a gives "0a".
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

}  // namespace groundtruth
