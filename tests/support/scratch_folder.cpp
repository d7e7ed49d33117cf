/*
 * Makes a uniquely named folder, hands out paths and writes files inside it, and deletes the whole
 * tree on destruction.
 */
#include "scratch_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace sample_test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  // mkdtemp picks a name no other process (another test binary run in
  // parallel, say) holds.
  std::string pattern = (fs::temp_directory_path() / "sample-tests-XXXXXX").string();
  // mkdtemp fills in the X's in place, so afterwards pattern is the folder's real name.
  if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  dir_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload taking an error code does not throw on a failed removal, which would end the
  // process from a destructor.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
}

std::string ScratchFolder::path(const std::string& name) const { return (dir_ / name).string(); }

std::string ScratchFolder::write(const std::string& name, const std::string& bytes) const {
  std::string p = path(name);
  std::ofstream file(p, std::ios::binary | std::ios::trunc);
  file << bytes;
  // Flushing here brings out a failed open as well as a failed write.
  if (!file.flush()) throw std::runtime_error(p + ": cannot write");
  return p;
}

const ScratchFolder& process_scratch() {
  static const ScratchFolder folder;
  return folder;
}

}  // namespace sample_test
