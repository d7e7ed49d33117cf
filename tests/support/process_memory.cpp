/*
 * Scans a process's status entry line by line for three memory figures; an entry that cannot be
 * opened yields no lines, so the figures keep their initial -1.
 */
#include "process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace sample_test {

ProcessMemory read_process_memory(pid_t pid) {
  ProcessMemory memory;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // Lines such as "VmHWM:\t    1234 kB".
  for (std::string line; std::getline(status, line);) {
    std::istringstream fields(line);
    std::string key;
    long kib = -1;
    // Skips lines whose second word does not start with a number, such as "State:\tS (sleeping)".
    if (!(fields >> key >> kib)) continue;
    if (key == "VmHWM:") memory.peak_rss_kib = kib;
    else if (key == "VmRSS:") memory.rss_kib = kib;
    else if (key == "VmStk:") memory.stack_kib = kib;
  }
  return memory;
}

}  // namespace sample_test
