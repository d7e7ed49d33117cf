// The compiler and linker settings the build used for each deliverable, as
// the build wrote them down from the options it builds them with
// (variants/deliverable_options.cmake). They cannot be read back from a file;
// the manifest carries them apart from what it reads.
#pragma once

#include <string>
#include <vector>

#include "toolchain.h"

namespace groundtruth {

struct BuildSettings {
  std::string deliverable;
  std::vector<std::string> compile_options;  // for every source
  std::vector<std::string> link_options;
  std::string source_with_own_options;       // the tail-call source
  std::vector<std::string> source_options;   // added for that source only
};

// nullptr for a name that is not a deliverable.
const BuildSettings* build_settings_of(const std::string& deliverable);

// The compiler the build made its deliverables with, whose settings those
// are: the settings describe a file that this family compiled, no other.
struct BuildCompiler {
  CompilerFamily family;
  std::string version;  // as the build found it, e.g. 14.0.6
};
const BuildCompiler& build_compiler();

}  // namespace groundtruth
