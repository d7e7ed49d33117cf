#include "build_settings.h"

namespace groundtruth {

const BuildSettings* build_settings_of(const std::string& deliverable) {
  // One braced BuildSettings a deliverable, in the table's order.
  static const std::vector<BuildSettings> all = {
#include "build_settings.inc"
  };
  for (const auto& s : all)
    if (s.deliverable == deliverable) return &s;
  return nullptr;
}

const BuildCompiler& build_compiler() {
  static const BuildCompiler compiler = {
      SAMPLE_BUILD_COMPILER_IS_CLANG ? CompilerFamily::clang : CompilerFamily::gcc, SAMPLE_BUILD_COMPILER_VERSION};
  return compiler;
}

}  // namespace groundtruth
