// The memory figures of a running process, as its /proc entry states them.
#pragma once

#include <sys/types.h>

namespace sample_test {

struct ProcessMemory {
  long peak_rss_kib = -1;  // VmHWM: the most resident memory so far
  long rss_kib = -1;       // VmRSS
  long stack_kib = -1;     // VmStk: the main stack's mapping
  bool complete() const { return peak_rss_kib >= 0 && rss_kib >= 0 && stack_kib >= 0; }
};

// Reads /proc/<pid>/status. Fields it does not find (the process has ended,
// or the entry is gone) stay -1.
ProcessMemory read_process_memory(pid_t pid);

}  // namespace sample_test
