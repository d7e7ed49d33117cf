#include "list_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "fault.h"

namespace groundtruth {

namespace {

// The system's reason for the last failed call.
std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown reason"; }

// Reads `file` to its end, refusing more than kMaxListBytes; `expected` is
// the size it likely has, reserved so that a large list is not copied as
// the text grows.
std::string read_capped(FILE* file, const std::string& name, const std::string& label, std::size_t expected = 0) {
  std::string text;
  text.reserve(std::min(expected, kMaxListBytes) + 1);
  char chunk[1 << 16];
  while (std::size_t got = std::fread(chunk, 1, sizeof chunk, file)) {
    if (text.size() + got > kMaxListBytes)
      throw FaultError(name, label + " has more than " + std::to_string(kMaxListBytes) + " bytes");
    text.append(chunk, got);
  }
  if (std::ferror(file)) throw FaultError(name, "cannot read " + label + ": " + reason(errno));
  return text;
}

}  // namespace

std::string list_name(const std::string& path) { return path == "-" ? "standard input" : path; }

std::string read_list_file(const std::string& path, const std::string& label) {
  // Standard input is whatever the caller made it (a pipe, a file); the cap
  // bounds what is read of it.
  if (path == "-") return read_capped(stdin, list_name(path), label);
  // Only a regular file is read: a device could hand out one endless line,
  // and a FIFO would block the open.
  std::error_code ec;
  auto status = std::filesystem::status(path, ec);
  if (ec) throw FaultError(path, "cannot open " + label + ": " + ec.message());
  if (!std::filesystem::is_regular_file(status)) throw FaultError(path, label + " is not a regular file");
  errno = 0;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) throw FaultError(path, "cannot open " + label + ": " + reason(errno));
  std::size_t size = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
  return read_capped(file.get(), path, label, ec ? 0 : size);
}

}  // namespace groundtruth
