// Each deliverable's "recorded_by_build", as `groundtruth describe` prints it,
// against the commands the build runs for that deliverable, read from the
// build tree with `ninja -t commands`: each source's compile line must hold
// exactly the recorded compile options (and its source's own after them),
// and the link line exactly the recorded link options, in the same order, so
// that an option left out of the record or added to the build alone fails.
// The record writes the build folder as <build>; so do the lines here. The
// describe run the record is read from is compared whole with the
// deliverable's pinned manifest (pinned_manifest.h).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "deliverables.h"
#include "pinned_manifest.h"
#include "process_run.h"
#include "test_name.h"

namespace sample_test {
namespace {

using nlohmann::json;
using Options = std::vector<std::string>;

// The words of one shell command as Ninja holds it: CMake quotes a word only
// when it holds a space or a character the shell would take.
std::vector<std::string> shell_words(const std::string& command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (std::size_t i = 0; i < command.size(); ++i) {
    char c = command[i];
    if (quote) {
      if (c == quote) {
        quote = 0;
      } else if (c == '\\' && quote == '"' && i + 1 < command.size()) {
        word += command[++i];
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == '\\' && i + 1 < command.size()) {
      word += command[++i];
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// The build folder written as the record writes it.
std::string without_build_folder(std::string word) {
  const std::string folder = std::string(SAMPLE_BUILD_DIR) + "/";
  for (auto at = word.find(folder); at != std::string::npos; at = word.find(folder, at))
    word.replace(at, folder.size(), "<build>/");
  return word;
}

std::string in_build_folder(const std::string& path) {
  return std::filesystem::path(path).is_absolute() ? path : std::string(SAMPLE_BUILD_DIR) + "/" + path;
}

struct Compile {
  std::string source;  // the source's file name
  std::string object;  // as the link line names it
  Options options;
};

struct BuildCommands {
  std::vector<Compile> compiles;
  Options link_options;
  int links = 0;  // link lines found: one is expected
};

// What `ninja -t commands` runs to make the deliverable, its twin's link for
// a stripped one. A line may chain commands with "&&" (CMake's link lines
// do); each is read alone. A compile is a command with -c; the link, the
// command whose -o is the linked file. What is left of either once the
// compiler, its input and output files and the options that write the
// build's dependency files (-MD, -MT, -MF; and on the link line
// --dependency-file, which CMake 3.27 and later pass to the linker where it
// has it: -Wl,--dependency-file=PATH through GCC's driver, -Xlinker
// --dependency-file=PATH through clang's, as scripts/link-depfile.sed drops
// it from relink.sh) are taken out is its options.
BuildCommands build_commands(const Deliverable& d) {
  ProcessRun r = run_process({NINJA, "-C", SAMPLE_BUILD_DIR, "-t", "commands", d.name});
  if (r.exit_status != 0) throw std::runtime_error("ninja -t commands " + d.name + " failed: " + r.err);
  const std::string linked = d.twin.value_or(d.path);
  BuildCommands out;
  std::vector<std::vector<std::string>> links;
  for (const std::string& line : r.lines) {
    std::vector<std::string> command;
    auto words = shell_words(line);
    words.push_back("&&");
    for (const std::string& word : words) {
      if (word != "&&") {
        command.push_back(word);
        continue;
      }
      if (std::find(command.begin(), command.end(), "-c") != command.end()) {
        Compile c;
        for (std::size_t i = 1; i < command.size(); ++i) {
          const std::string& w = command[i];
          bool has_value = w == "-MT" || w == "-MF" || w == "-o" || w == "-c";
          if (has_value && i + 1 < command.size()) {
            if (w == "-o") c.object = command[i + 1];
            if (w == "-c") c.source = std::filesystem::path(command[i + 1]).filename();
            ++i;
          } else if (w != "-MD") {
            c.options.push_back(without_build_folder(w));
          }
        }
        out.compiles.push_back(c);
      } else {
        auto o = std::find(command.begin(), command.end(), "-o");
        if (o != command.end() && o + 1 != command.end() && in_build_folder(*(o + 1)) == linked)
          links.push_back(command);
      }
      command.clear();
    }
  }
  out.links = static_cast<int>(links.size());
  if (links.size() == 1) {
    const std::vector<std::string>& command = links.front();
    for (std::size_t i = 1; i < command.size(); ++i) {
      const std::string& w = command[i];
      bool object = std::any_of(out.compiles.begin(), out.compiles.end(),
                                [&](const Compile& c) { return c.object == w; });
      const bool depfile = w.rfind("-Wl,--dependency-file", 0) == 0 ||
                           (w == "-Xlinker" && i + 1 < command.size() &&
                            command[i + 1].rfind("--dependency-file", 0) == 0);
      if (w == "-o") {
        ++i;
      } else if (depfile) {
        // -Xlinker --dependency-file, and its path as a word of its own.
        if (w == "-Xlinker") i += command[i + 1] == "--dependency-file" ? 3 : 1;
      } else if (!object) {
        out.link_options.push_back(without_build_folder(w));
      }
    }
  }
  return out;
}

ProcessRun describe(const Deliverable& d) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  return run_process(argv);
}

std::string joined(const Options& options) {
  std::string text;
  for (const auto& o : options) text += " " + o;
  return text.empty() ? " (none)" : text;
}

// The same options in the same order; else which options one line holds and
// the other does not, or both lines when only their order differs.
testing::AssertionResult same_options(const Options& built, const Options& recorded) {
  if (built == recorded) return testing::AssertionSuccess();
  auto only_in = [](Options a, Options b) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    Options out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
  };
  Options built_only = only_in(built, recorded), recorded_only = only_in(recorded, built);
  if (built_only.empty() && recorded_only.empty())
    return testing::AssertionFailure() << "the same options in another order\n  built:   " << joined(built)
                                       << "\n  recorded:" << joined(recorded);
  return testing::AssertionFailure() << "built only:" << joined(built_only)
                                     << "\nrecorded only:" << joined(recorded_only);
}

class RecordedByBuild : public testing::TestWithParam<Deliverable> {
 protected:
  void SetUp() override {
    described_ = describe(GetParam());
    ASSERT_EQ(described_.exit_status, 0) << "describe failed on " << GetParam().name << ": " << described_.err;
    manifest_ = described_.out;
    record_ = json::parse(manifest_).at("recorded_by_build");
    commands_ = build_commands(GetParam());
  }
  ProcessRun described_;
  std::string manifest_;
  json record_;
  BuildCommands commands_;
};

TEST_P(RecordedByBuild, EachCompileLineHoldsTheRecordedOptions) {
  ASSERT_FALSE(commands_.compiles.empty()) << "no compile command for " << GetParam().name;
  const Options every_source = record_.at("compile_options");
  const json& own = record_.at("source_options");
  for (const Compile& c : commands_.compiles) {
    Options recorded = every_source;
    if (own.contains(c.source)) {
      const Options more = own.at(c.source);
      recorded.insert(recorded.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(same_options(c.options, recorded)) << c.source;
  }
  // A source the record gives options of its own must be one the build compiles.
  for (const auto& item : own.items()) {
    const std::string source = item.key();
    EXPECT_TRUE(std::any_of(commands_.compiles.begin(), commands_.compiles.end(),
                            [&](const Compile& c) { return c.source == source; }))
        << source << " is recorded, but not compiled";
  }
}

TEST_P(RecordedByBuild, TheLinkLineHoldsTheRecordedOptions) {
  ASSERT_EQ(commands_.links, 1) << "link commands of " << GetParam().name;
  const Options recorded = record_.at("link_options");
  EXPECT_TRUE(same_options(commands_.link_options, recorded));
}

// The build folder differs from build to build and from machine to machine;
// on another toolchain's build, whose manifests are not pinned, this still
// holds the manifest to naming none.
TEST_P(RecordedByBuild, TheManifestNamesNoBuildFolder) {
  EXPECT_EQ(manifest_.find(SAMPLE_BUILD_DIR), std::string::npos);
}

TEST_P(RecordedByBuild, TheDescribeRunIsThePinnedManifestWhole) {
  EXPECT_TRUE(is_pinned_manifest(described_, GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Deliverables, RecordedByBuild, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
