// Replays saved inputs through the fuzz target's entry point without
// libFuzzer, so that a GCC build with the address and undefined-behaviour
// sanitizers runs them as the fuzzer would:
//   read_and_check_replay FILE|FOLDER...
// A folder stands for its files, in name order, its subfolders included. Each
// input's path goes to standard error before it runs, so that a sanitizer
// report follows the name of the input that caused it. Finding no input at all
// is an error: a replay of nothing would pass whatever the target does.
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

namespace {

namespace fs = std::filesystem;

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
    if (it->is_regular_file()) found.push_back(it->path());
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
    }
  }
  if (replayed == 0) fail(argv[1], "holds no input");
  std::cout << "replayed " << replayed << " inputs" << std::endl;
  return std::cout ? 0 : 1;
}
