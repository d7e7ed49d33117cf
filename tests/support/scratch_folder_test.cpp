// The scratch folder: a new one of its own each time, and gone with
// everything in it when the object goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "scratch_folder.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

TEST(ScratchFolder, IsEmptyAndItsOwnAndGoesWithItsFiles) {
  fs::path kept;
  {
    ScratchFolder first, second;
    EXPECT_NE(first.dir(), second.dir());
    EXPECT_TRUE(fs::is_directory(first.dir()));
    EXPECT_TRUE(fs::is_empty(first.dir()));
    std::string file = first.write("bytes", std::string("\0\x7f" "ELF", 5));
    fs::create_directories(first.dir() / "inner" / "deeper");
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\0\x7f" "ELF", 5));
    kept = first.dir();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(ScratchFolder, WriteReplacesAFile) {
  ScratchFolder scratch;
  scratch.write("list", "a longer first text\n");
  std::ifstream in(scratch.write("list", "short\n"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "short\n");
}

}  // namespace
}  // namespace sample_test
