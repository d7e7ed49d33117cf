/*
 * Hashes each deliverable with an external SHA-256 tool and compares the results with the README's
 * list, and masks numbers in text so that outputs of different builds compare.
 */
#include "recorded_build.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "deliverables.h"
#include "process_run.h"

namespace sample_test {

bool built_as_the_readme_records() {
  // Worked out once per process; an exception leaves it unset, so the next call tries again.
  static const bool same = [] {
    std::ifstream readme(README_MD);
    if (!readme) throw std::runtime_error(std::string("cannot read ") + README_MD);
    std::map<std::string, std::string> recorded;
    bool in_block = false;
    for (std::string line; std::getline(readme, line);) {
      if (line.rfind("    toolchain: ", 0) == 0) {
        if (in_block) break;
        in_block = true;
        continue;
      }
      if (!in_block) continue;
      std::istringstream fields(line);
      std::string hash, name;
      // The first line without a 64-character word and a name ends the block.
      if (!(fields >> hash >> name) || hash.size() != 64) break;
      recorded[name] = hash;
    }
    for (const Deliverable& d : deliverables()) {
      std::istringstream out(run_process({SHA256SUM, d.path}).out);
      std::string hash;
      out >> hash;
      if (recorded.count(d.name) == 0 || recorded[d.name] != hash) return false;
    }
    return true;
  }();
  return same;
}

std::string without_numbers(const std::string& text) {
  // A match needs at least one digit: 0x1f and 12.5 each become #, while face stays.
  static const std::regex number("(0x)?[0-9a-f]*[0-9][0-9a-f]*(\\.[0-9]+)?");
  return std::regex_replace(text, number, "#");
}

}  // namespace sample_test
