#include "corpus_claims.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <set>

#include "fault.h"
#include "list_file.h"
#include "sha256.h"
#include "text.h"

namespace groundtruth {

namespace fs = std::filesystem;

namespace {

// What the corpus claims that nothing backs, or that disagrees: a warning,
// and the run goes on.
void warn(std::vector<Fault>& warnings, std::string subject, std::string text) {
  warnings.push_back(Fault::warning(std::move(subject), FaultPart::corpus, std::move(text)));
}

// A file of the corpus that the run reads (a deliverable or its twin).
struct CorpusFile {
  std::string relative;  // "TOOLCHAIN/NAME", as SHA256SUMS and the index name it
  std::string path;
  std::string sha256;
  const DeliverableFolder* folder = nullptr;
};

std::vector<CorpusFile> files_read(const std::vector<DeliverableFolder>& folders) {
  std::vector<CorpusFile> out;
  for (const auto& folder : folders) {
    for (const auto& f : folder.present) {
      out.push_back({folder.toolchain + "/" + f.name, f.path, sha256_of_file(f.path), &folder});
      if (f.twin) out.push_back({folder.toolchain + "/" + fs::path(*f.twin).filename().string(), *f.twin, sha256_of_file(*f.twin), &folder});
    }
  }
  return out;
}

const CorpusFile* file_named(const std::vector<CorpusFile>& files, const std::string& relative) {
  auto it = std::find_if(files.begin(), files.end(), [&](const CorpusFile& f) { return f.relative == relative; });
  return it == files.end() ? nullptr : &*it;
}

// The scored toolchain folder a path relative to the corpus lies in, when it
// lies in one without leaving it.
const DeliverableFolder* folder_of(const std::vector<DeliverableFolder>& folders, const std::string& relative) {
  fs::path p(relative);
  if (p.empty() || p.is_absolute() || std::any_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; })) return nullptr;
  const std::string first = p.begin()->string();
  for (const auto& folder : folders)
    if (folder.toolchain == first) return &folder;
  return nullptr;
}

std::string lower_case(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// `listed` in either case, as a list may write hex.
void hold_to_hash(const CorpusFile& file, const std::string& listed, const std::string& list) {
  if (file.sha256 != lower_case(listed))
    throw FaultError({file.path, FaultPart::corpus,
                      "its SHA-256 is " + file.sha256 + ", not " + listed + " as " + list +
                          " says: it is not the file the corpus was made with"});
}

bool is_hash(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// SHA256SUMS as sha256sum writes it: "HASH  PATH" (or "HASH *PATH") a line.
// Read by hand, not by a regular expression, whose matcher recurses once a
// character on a long line.
std::map<std::string, std::string> read_sums(const std::string& sums) {
  std::map<std::string, std::string> out;
  const std::string text = read_list_file(sums, "SHA256SUMS");
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    ++number;
    if (line.empty()) continue;
    // sha256sum marks a line whose name it escaped (a newline as \n, a
    // backslash as \\) with a backslash before the hash.
    const bool escaped = line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    if (line.size() < 67 || !is_hash(line.substr(0, 64)) || line[64] != ' ' || (line[65] != ' ' && line[65] != '*'))
      throw FaultError(
          {sums, FaultPart::corpus, "line " + std::to_string(number) + ": not 'SHA256  PATH' as sha256sum writes it"});
    const std::string hash(line.substr(0, 64));
    std::string path;
    for (std::size_t i = 66; i < line.size(); ++i) {
      if (escaped && line[i] == '\\' && i + 1 < line.size()) {
        path += line[++i] == 'n' ? '\n' : line[i];
      } else {
        path += line[i];
      }
    }
    out[path] = hash;
  }
  return out;
}

void hold_to_sums(const std::string& corpus, const std::vector<DeliverableFolder>& folders,
                  const std::vector<CorpusFile>& files, std::vector<Fault>& warnings) {
  const std::string sums = (fs::path(corpus) / "SHA256SUMS").string();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(sums, ec))) {
    warn(warnings, corpus, "has no SHA256SUMS: its files' bytes are not checked");
    return;
  }
  const std::map<std::string, std::string> listed = read_sums(sums);
  for (const auto& f : files) {
    auto it = listed.find(f.relative);
    if (it == listed.end()) warn(warnings, f.path, "not in " + sums + ": its bytes are not checked");
    else hold_to_hash(f, it->second, sums);
  }
  // What else the toolchains' folders hold (manifests, toolchain.txt, the
  // relink files) is held to its hash too.
  for (const auto& [relative, hash] : listed) {
    if (file_named(files, relative) || !folder_of(folders, relative)) continue;
    const std::string path = (fs::path(corpus) / relative).string();
    if (!fs::is_regular_file(path, ec)) {
      warn(warnings, path, "listed in " + sums + ", but no regular file is there");
      continue;
    }
    hold_to_hash({relative, path, sha256_of_file(path), nullptr}, hash, sums);
  }
}

std::string string_at(const nlohmann::json& object, const char* key, const std::string& index, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw FaultError(
        {index, FaultPart::corpus, "is not a release's index: " + where + " has no string \"" + key + "\""});
  return it->get<std::string>();
}

// The compiler each toolchain's entries in index.json say, by toolchain.
std::map<std::string, std::set<std::string>> hold_to_index(const std::string& corpus,
                                                           const std::vector<DeliverableFolder>& folders,
                                                           const std::vector<CorpusFile>& files,
                                                           std::vector<Fault>& warnings) {
  std::map<std::string, std::set<std::string>> compilers;
  const std::string index = (fs::path(corpus) / "index.json").string();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(index, ec))) {
    warn(warnings, corpus, "has no index.json: nothing says which file is which toolchain's");
    return compilers;
  }
  nlohmann::json doc = nlohmann::json::parse(read_list_file(index, "index.json"), nullptr, false);
  if (doc.is_discarded()) throw FaultError({index, FaultPart::corpus, "is not JSON"});
  if (!doc.is_object() || !doc.contains("files") || !doc["files"].is_array())
    throw FaultError({index, FaultPart::corpus, "is not a release's index: no \"files\" list"});
  std::set<std::string> indexed;
  for (std::size_t i = 0; i < doc["files"].size(); ++i) {
    const nlohmann::json& entry = doc["files"][i];
    const std::string where = "files[" + std::to_string(i) + "]";
    if (!entry.is_object() || !entry.contains("toolchain") || !entry["toolchain"].is_object())
      throw FaultError(
          {index, FaultPart::corpus, "is not a release's index: " + where + " has no \"toolchain\" object"});
    const std::string relative = string_at(entry, "path", index, where);
    const std::string sha256 = string_at(entry, "sha256", index, where);
    const std::string toolchain = string_at(entry["toolchain"], "name", index, where + ".toolchain");
    const std::string compiler = string_at(entry["toolchain"], "compiler", index, where + ".toolchain");
    const DeliverableFolder* folder = folder_of(folders, relative);
    if (!folder) continue;  // of no toolchain scored here
    indexed.insert(relative);
    if (toolchain != folder->toolchain)
      warn(warnings, index, "lists " + relative + " as the toolchain " + toolchain + "'s, not its folder's");
    compilers[folder->toolchain].insert(compiler);
    if (const CorpusFile* f = file_named(files, relative)) hold_to_hash(*f, sha256, index);
    else if (!fs::exists(fs::path(corpus) / relative, ec))
      warn(warnings, index, "lists " + relative + ", which is not there");
  }
  for (const auto& f : files)
    if (!indexed.contains(f.relative)) warn(warnings, f.path, "not in " + index + ": nothing says whose build it is");
  return compilers;
}

// What a toolchain says of itself: "GCC 12.2.0" (or "clang 14.0.6"), the
// binutils version and the C library's (a Debian revision in the name).
struct ToolchainSaid {
  std::string compiler;
  std::string binutils;
  std::string c_library;
};

// The text between `from` (after it) and `to` in `text`, from `at` on; `at`
// moves past `to`. Empty when either is missing.
std::string between(const std::string& text, std::size_t& at, std::string_view from, std::string_view to) {
  std::size_t start = text.find(from, at);
  if (start != at) return "";
  start += from.size();
  std::size_t end = to.empty() ? text.size() : text.find(to, start);
  if (end == std::string::npos) return "";
  at = end + to.size();
  return text.substr(start, end - start);
}

// "GCC 12.2.0" for "gcc-12.2.0" or "GCC 12.2.0" (and clang's alike).
std::optional<ToolchainSaid> said(const std::string& text, std::string_view gcc, std::string_view clang,
                                  std::string_view binutils, std::string_view c_library) {
  const bool is_clang = text.starts_with(clang);
  std::size_t at = 0;
  ToolchainSaid out;
  out.compiler = between(text, at, is_clang ? clang : gcc, binutils);
  out.binutils = between(text, at, "", c_library);
  out.c_library = between(text, at, "", "");
  if (out.compiler.empty() || out.binutils.empty() || out.c_library.empty()) return std::nullopt;
  out.compiler = (is_clang ? "clang " : "GCC ") + out.compiler;
  return out;
}

// A release names a toolchain's folder gcc-12.2.0_binutils-2.40_glibc-2.36-9+deb12u15.
std::optional<ToolchainSaid> said_by_name(const std::string& name) {
  return said(name, "gcc-", "clang-", "_binutils-", "_glibc-");
}

// toolchain.txt's second line: "GCC 12.2.0, binutils 2.40, glibc 2.36".
std::optional<ToolchainSaid> said_by_text(const std::string& text) {
  std::size_t first = text.find('\n');
  if (first == std::string::npos) return std::nullopt;
  return said(text.substr(first + 1, text.find('\n', first + 1) - first - 1), "GCC ", "clang ", ", binutils ", ", glibc ");
}

// The compilers a file's .comment records for its program, as "GCC 12.2.0"
// (the reader's reading: clang's where a clang line stands among GCC's).
std::set<std::string> compilers_recorded(const ToolEvidence& comment) {
  std::set<std::string> out;
  if (auto found = program_compiler(comment)) {
    for (const auto& version : found->versions) out.insert(to_string(found->family) + " " + version);
  }
  return out;
}

// "A says WHAT", "A and B say WHAT", "A, B and C say WHAT".
std::string say(const std::vector<std::string>& who, const std::string& what) {
  if (who.size() < 2) return join(who) + " says " + what;
  return join({who.begin(), who.end() - 1}) + " and " + who.back() + " say " + what;
}

void hold_to_toolchain(const DeliverableFolder& folder, const std::set<std::string>& indexed_compilers,
                       FactsCache& cache, std::vector<Fault>& warnings) {
  // Who says which compiler built the folder's files.
  std::map<std::string, std::vector<std::string>> says;
  std::optional<ToolchainSaid> by_name = said_by_name(folder.toolchain);
  if (by_name) says[by_name->compiler].push_back("its name");
  else
    warn(warnings, folder.path,
         "its name does not say its toolchain as a release's does "
         "(gcc-VERSION_binutils-VERSION_glibc-VERSION)");
  const std::string txt = (fs::path(folder.path) / "toolchain.txt").string();
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(txt, ec))) {
    warn(warnings, folder.path, "has no toolchain.txt: nothing in it says which toolchain built its files");
  } else if (std::optional<ToolchainSaid> by_text = said_by_text(read_list_file(txt, "toolchain.txt")); !by_text) {
    warn(warnings, txt, "its second line is not 'GCC VERSION, binutils VERSION, glibc VERSION'");
  } else {
    says[by_text->compiler].push_back("toolchain.txt");
    if (by_name && by_name->binutils != by_text->binutils)
      warn(warnings, txt, "says binutils " + by_text->binutils + ", its folder's name binutils " + by_name->binutils);
    if (by_name && by_name->c_library != by_text->c_library && !by_name->c_library.starts_with(by_text->c_library + "-"))
      warn(warnings, txt, "says glibc " + by_text->c_library + ", its folder's name glibc " + by_name->c_library);
  }
  for (const auto& compiler : indexed_compilers) says[compiler].push_back("index.json");
  if (says.size() > 1) {
    std::vector<std::string> each;
    for (const auto& [compiler, who] : says) each.push_back(say(who, compiler));
    warn(warnings, folder.path, "its claims disagree on its compiler: " + join(each, "; "));
  }
  // Each claim held against what the files record.
  for (const auto& [compiler, who] : says) {
    std::map<std::string, std::vector<std::string>> recorded_by;  // what is recorded instead: the files
    for (const auto& f : folder.present) {
      std::shared_ptr<const Facts> facts = cache.for_hint(f);
      if (!facts) continue;  // not readable: its own error comes when it is scored
      std::set<std::string> recorded = compilers_recorded(facts->file().toolchain.compiler);
      if (!recorded.empty() && !recorded.contains(compiler)) recorded_by[join({recorded.begin(), recorded.end()})].push_back(f.name);
    }
    if (recorded_by.empty()) continue;
    std::vector<std::string> found;
    for (const auto& [recorded, names] : recorded_by) found.push_back(join(names) + " record " + recorded);
    warn(warnings, folder.path,
         "not the toolchain its files record: " + say(who, compiler) + ", yet in .comment " + join(found, "; "));
  }
}

// Two toolchains' folders whose files are the same bytes are one build
// under two names.
void warn_of_same_files(const std::vector<DeliverableFolder>& folders, const std::vector<CorpusFile>& files,
                        std::vector<Fault>& warnings) {
  std::vector<std::map<std::string, std::string>> held(folders.size());
  for (const auto& f : files) held[static_cast<std::size_t>(f.folder - folders.data())][fs::path(f.path).filename().string()] = f.sha256;
  for (std::size_t later = 1; later < folders.size(); ++later)
    for (std::size_t earlier = 0; earlier < later; ++earlier)
      if (!held[later].empty() && held[later] == held[earlier]) {
        warn(warnings, folders[later].path,
             "holds the same files as " + folders[earlier].path +
                 ", byte for byte: one build under two toolchains' names");
        break;
      }
}

}  // namespace

void hold_corpus_to_its_claims(const std::string& corpus, const std::vector<DeliverableFolder>& folders,
                               FactsCache& cache, std::vector<Fault>& warnings) {
  const std::vector<CorpusFile> files = files_read(folders);
  hold_to_sums(corpus, folders, files, warnings);
  std::map<std::string, std::set<std::string>> indexed = hold_to_index(corpus, folders, files, warnings);
  for (const auto& folder : folders) hold_to_toolchain(folder, indexed[folder.toolchain], cache, warnings);
  warn_of_same_files(folders, files, warnings);
}

}  // namespace groundtruth
