/*
 * Replaces paths in a text by fixed names, one kind after another on the same string.
 */
#include "output_places.h"

#include <filesystem>
#include <regex>

#include "deliverables.h"

namespace sample_test {
namespace {

void name_place(std::string& text, const std::string& path, const std::string& name) {
  // An empty path is found at every position, so the loop below would never end.
  if (path.empty()) return;
  // Resuming after the inserted name keeps a name that contains its own path from being replaced
  // again.
  for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + name.size())) {
    text.replace(at, path.size(), name);
  }
}

}  // namespace

std::string with_places_named(std::string text, const std::vector<std::pair<std::string, std::string>>& more) {
  // These go first, while a path inside a scratch folder still has its full spelling.
  for (const auto& [path, name] : more) name_place(text, path, name);
  // Every scratch folder (scratch_folder.h) is made from this pattern by mkdtemp.
  static const std::regex scratch(
      std::regex_replace((std::filesystem::temp_directory_path() / "sample-tests-").string(),
                         std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "[A-Za-z0-9]{6}");
  text = std::regex_replace(text, scratch, "SCRATCH");
  name_place(text, std::filesystem::path(deliverables().front().path).parent_path().string(), "DIST");
  return text;
}

}  // namespace sample_test
