/*
 * Gathers std::cout's characters in one buffer and drains it to the descriptor when full, flushed
 * or finished; the first failure stays in error_, so every later drain fails too.
 */
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace groundtruth {

StandardOutput::StandardOutput() : previous_(std::cout.rdbuf(this)) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

StandardOutput::~StandardOutput() {
  finish();
  std::cout.rdbuf(previous_);
}

std::optional<Fault> StandardOutput::finish() {
  if (drain()) return std::nullopt;
  return Fault{"", FaultPart::output, std::string("cannot write to standard output: ") + std::strerror(error_)};
}

bool StandardOutput::drain() {
  const char* at = pbase();
  while (error_ == 0 && at < pptr()) {
    ssize_t n = write(STDOUT_FILENO, at, static_cast<size_t>(pptr() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns zero sets no errno, so EIO stands in and ends the loop.
      error_ = n < 0 ? errno : EIO;
      break;
    }
    at += n;
  }
  // After a failure the rest is dropped: it can no longer reach anyone.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

StandardOutput::int_type StandardOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  // Called with eof there is no character to store, and returning eof itself would signal failure.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StandardOutput::sync() { return drain() ? 0 : -1; }

}  // namespace groundtruth
