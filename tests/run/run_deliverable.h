// The end-to-end tests' way of running a deliverable: the one process runner
// with the program's input, stopped after `max_lines` trace lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "deliverables.h"
#include "process_run.h"

namespace sample_test {

// The builds of the full variant, which read two numbers.
inline std::vector<Deliverable> full_variant() { return deliverables({.reduced = false}); }

inline ProcessRun run_deliverable(const std::string& path, const std::string& input, std::size_t max_lines = 1000) {
  return run_process({path}, {.input = input, .max_lines = max_lines});
}

}  // namespace sample_test
