// Standard output for std::cout, written with write(2) so that the reason a
// write failed (a full disk, a closed descriptor) is kept: std::cout only
// goes bad, and stdio's buffer loses errno before anyone asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <streambuf>

#include "fault.h"

namespace groundtruth {

class StandardOutput : public std::streambuf {
 public:
  // Takes over std::cout's output until destroyed, when it hands it back.
  StandardOutput();
  ~StandardOutput() override;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes out what is buffered; the fault of the first write that failed
  // ("cannot write to standard output: REASON"), or none when everything
  // reached the descriptor.
  std::optional<Fault> finish();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool drain();

  std::array<char, 1 << 16> buffer_;
  int error_ = 0;
  std::streambuf* previous_;
};

}  // namespace groundtruth
