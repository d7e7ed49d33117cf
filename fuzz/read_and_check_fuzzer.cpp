// libFuzzer target: each input is one file handed to groundtruth's reader,
// and the facts read from it to every check, the manifest and the call
// graph. FileError is the answer a malformed file must get; any other
// exception escaping, a crash, a hang or a sanitizer report is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "check_table.h"
#include "graph.h"
#include "manifest.h"
#include "read_facts.h"

namespace {

// The reader opens files by path, so every input goes into one in-memory
// file, reached through its /proc/self/fd entry: nothing touches the disk.
class InputFile {
 public:
  InputFile() : fd_(memfd_create("groundtruth-fuzz-input", MFD_CLOEXEC)) {
    if (fd_ < 0) die("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& hold(const uint8_t* data, size_t size) {
    if (ftruncate(fd_, 0) != 0) die("ftruncate");
    size_t done = 0;
    while (done < size) {
      ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (n <= 0) die("pwrite");
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  [[noreturn]] static void die(const char* what) {
    std::perror(what);
    std::abort();
  }
  int fd_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InputFile input;
  const std::string& path = input.hold(data, size);
  groundtruth::Facts facts;
  try {
    facts = groundtruth::read_facts(path, std::nullopt);
  } catch (const groundtruth::FileError& e) {
    // The error is the tool's one line on standard error.
    if (std::string(e.what()).find('\n') != std::string::npos) {
      std::fprintf(stderr, "FileError of more than one line: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  // Everything the verbs print from the facts, made as they make it. A check
  // prints one line per property; a line break inside one could forge another.
  for (const auto& line : groundtruth::check_all(facts)) {
    std::string text = groundtruth::format_line(line);
    if (text.find('\n') != std::string::npos) {
      std::fprintf(stderr, "check line of more than one line: %s\n", text.c_str());
      std::abort();
    }
  }
  groundtruth::manifest_text(facts, "input");
  groundtruth::call_graph_dot(facts, "input");
  return 0;
}
