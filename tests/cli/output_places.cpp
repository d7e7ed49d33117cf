#include "output_places.h"

#include <filesystem>

#include "deliverables.h"
#include "scratch_folder.h"

namespace sample_test {
namespace {

void name_place(std::string& text, const std::string& path, const std::string& name) {
  if (path.empty()) return;
  for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size())) {
    text.replace(at, path.size(), name);
  }
}

}  // namespace

std::string with_places_named(std::string text, const std::vector<std::pair<std::string, std::string>>& more) {
  for (const auto& [path, name] : more) name_place(text, path, name);
  name_place(text, process_scratch().dir().string(), "SCRATCH");
  name_place(text, std::filesystem::path(deliverables().front().path).parent_path().string(), "DIST");
  return text;
}

}  // namespace sample_test
