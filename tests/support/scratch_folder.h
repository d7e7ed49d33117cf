// A folder of its own under the system's temporary folder, for the files a
// test makes, removed with everything in it when the object goes: at the end
// of the test for a local one, at the end of the test process for
// process_scratch().
#pragma once

#include <filesystem>
#include <string>

namespace sample_test {

class ScratchFolder {
 public:
  ScratchFolder();  // a new, empty folder; throws when none can be made
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The path of `name` inside the folder; nothing is made there.
  std::string path(const std::string& name) const;
  // Writes `bytes` to `name` inside the folder, replacing it; returns its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::filesystem::path dir_;
};

// One folder shared by the tests of this process.
const ScratchFolder& process_scratch();

}  // namespace sample_test
