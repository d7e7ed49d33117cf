// File hashing against the standard's known answers.
#include <gtest/gtest.h>

#include "file_error.h"
#include "scratch_folder.h"
#include "sha256.h"

namespace groundtruth {
namespace {

TEST(FileSha256, KnownAnswers) {
  struct Case {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // Longer than one read buffer, with bytes that are not text.
      {std::string(1000000, '\0'), "d29751f2649b32ff572b5e0a9f541ea660a50f94ff0beedfb0b692b924cc8025"},
  };
  sample_test::ScratchFolder scratch;
  for (const auto& c : cases) {
    std::string path = scratch.write(std::to_string(c.bytes.size()) + "-bytes", c.bytes);
    EXPECT_EQ(file_sha256(path), c.digest) << c.bytes.size() << " bytes";
  }
}

TEST(FileSha256, MissingFileIsAnError) {
  EXPECT_THROW(file_sha256("/nonexistent/file"), FileError);
}

}  // namespace
}  // namespace groundtruth
