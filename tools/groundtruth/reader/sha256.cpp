/*
 * Computes SHA-256 through OpenSSL's EVP calls, over bytes in memory or a file read in chunks.
 * Both public functions get a context from started, feed it, and end with finish, after which that
 * context takes no more data. A library failure throws an in_tool error, a read failure one that
 * names the path.
 */
#include "sha256.h"

#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "fault.h"

namespace groundtruth {

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)>;

// EVP digest calls return 1 for success.
void check(int status) {
  if (status != 1) throw FaultError::in_tool("SHA-256 failed");
}

std::string finish(EVP_MD_CTX* context) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
  unsigned int length = 0;
  check(EVP_DigestFinal_ex(context, digest.data(), &length));
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Two digits and the terminating NUL: byte 10 becomes "0a".
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

Context started() {
  Context context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context) throw FaultError::in_tool("SHA-256 failed");
  check(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
  return context;
}

}  // namespace

std::string sha256_hex(std::span<const uint8_t> bytes) {
  Context context = started();
  check(EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()));
  return finish(context.get());
}

std::string sha256_of_file(const std::string& path) {
  errno = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw FaultError(path, std::string("cannot be read for its SHA-256: ") + std::strerror(errno));
  Context context = started();
  char chunk[1 << 16];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) check(EVP_DigestUpdate(context.get(), chunk, got));
  // fread returns 0 at the end and on an error alike, so a partial read must be ruled out before
  // finishing.
  if (std::ferror(file.get()))
    throw FaultError(path, std::string("cannot be read for its SHA-256: ") + std::strerror(errno));
  return finish(context.get());
}

}  // namespace groundtruth
