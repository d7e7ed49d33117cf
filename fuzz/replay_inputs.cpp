// Replays saved inputs through the fuzz target's entry point without
// libFuzzer, so that a GCC build with the address and undefined-behaviour
// sanitizers runs them as the fuzzer would:
//   read_and_check_replay FILE|FOLDER...
// A folder stands for its files, in name order, its subfolders included. Each
// input's path goes to standard error before it runs, so that a sanitizer
// report follows the name of the input that caused it. Finding no input at all
// is an error: a replay of nothing would pass whatever the target does.
//
// An input INPUT saved with a file INPUT.expected must also come to what
// that file's first line says: the outcome (an error line, or the check's
// lines and the manifest) must hold it. So a saved input that crossed a
// bound of the reader fails the replay when the bound is gone, whether or
// not a sanitizer sees the read that follows. Folders skip such files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
const std::string& fuzz_outcome();

namespace {

namespace fs = std::filesystem;

constexpr const char* kExpected = ".expected";

[[noreturn]] void fail(const fs::path& path, const std::string& problem) {
  std::cerr << "read_and_check_replay: " << path.string() << ": " << problem << '\n';
  std::exit(1);
}

std::vector<fs::path> inputs_of(const fs::path& path) {
  std::error_code error;
  if (fs::is_regular_file(path, error)) return {path};
  if (!fs::is_directory(path, error)) fail(path, "no such file or folder");
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file() && it->path().extension() != kExpected) found.push_back(it->path());
  if (error) fail(path, error.message());
  std::sort(found.begin(), found.end());
  return found;
}

std::string contents(const fs::path& path) {
  std::error_code error;
  auto size = fs::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  std::string bytes(error ? 0 : size, '\0');
  if (error || !in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
    fail(path, "cannot be read");
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: read_and_check_replay FILE|FOLDER...\n";
    return 2;
  }
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    for (const fs::path& input : inputs_of(argv[i])) {
      std::cerr << "input " << input.string() << std::endl;
      std::string bytes = contents(input);
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      ++replayed;
      fs::path expectation = input;
      expectation += kExpected;
      std::error_code error;
      if (!fs::exists(expectation, error)) continue;
      std::string expected = contents(expectation);
      expected = expected.substr(0, expected.find('\n'));
      if (expected.empty()) fail(expectation, "says nothing");
      if (fuzz_outcome().find(expected) == std::string::npos)
        fail(input, "came to\n" + fuzz_outcome().substr(0, 2000) + "\nwhich does not hold what " +
                        expectation.filename().string() + " says:\n" + expected);
      std::cerr << "as expected: " << expected << std::endl;
    }
  }
  if (replayed == 0) fail(argv[1], "holds no input");
  std::cout << "replayed " << replayed << " inputs" << std::endl;
  return std::cout ? 0 : 1;
}
