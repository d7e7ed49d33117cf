// Compares a deliverable's manifest with an independent reading of the file
// and lists every claim that the file does not bear out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "file_view.h"

namespace sample_test {

// The program's functions and the source file of each, as the sample defines them.
struct ProgramFunction {
  const char* name;
  const char* source;
};
const std::vector<ProgramFunction>& program_functions(bool reduced);

// Empty when the manifest agrees with the file in every fact it states.
std::vector<std::string> manifest_disagreements(const nlohmann::json& manifest, const FileView& file);

}  // namespace sample_test
