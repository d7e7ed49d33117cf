// Hashing against the standard's known answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fault.h"
#include "scratch_folder.h"
#include "sha256.h"

namespace groundtruth {
namespace {

using sample_test::ScratchFolder;

TEST(Sha256, KnownAnswers) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Many blocks, with bytes that are not text.
      {std::string(1000000, '\0'), "d29751f2649b32ff572b5e0a9f541ea660a50f94ff0beedfb0b692b924cc8025"},
  };
  const ScratchFolder scratch;
  for (const auto& c : cases) {
    auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(sha256_hex({data, c.bytes.size()}), c.digest) << c.bytes.size() << " bytes";
    // The same read from a file a piece at a time (a million bytes are many pieces).
    EXPECT_EQ(sha256_of_file(scratch.write("bytes", c.bytes)), c.digest) << c.bytes.size() << " bytes from a file";
  }
  EXPECT_THROW(sha256_of_file(scratch.path("none")), FaultError);
}

}  // namespace
}  // namespace groundtruth
