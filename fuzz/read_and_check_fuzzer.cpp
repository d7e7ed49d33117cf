// libFuzzer target: each input is a file handed to groundtruth's reader,
// perhaps with a twin and a start list, and the facts read from it go to
// every check, the manifest, the call graph and the score, each made as its
// verb makes it. FaultError, naming the file, the twin or the list, is the
// answer malformed input must get, one clean line of bounded length; any
// other exception escaping, a crash, a hang or a sanitizer report is a finding.
//
// Input layout: an input that begins with GROUNDTRUTH_FUZZ_MAGIC is split,
//   MAGIC MODE FILE SEPARATOR TWIN SEPARATOR START-LIST
// where MODE is one byte (bit 0: the list holds ranges; bit 1: bare numbers
// are hex, as with --hex; bits 2 to 4, when bit 0 is clear: the category, in
// the order of kScoreCategories; bit 5: the file scope), an empty TWIN means
// none and a missing START-LIST means no score; parts left out are empty.
// Any other input is the file alone, as the saved regression inputs are.
//
// What each input came to is kept for the replay (fuzz_outcome()), which
// holds a saved input to the outcome it was saved with.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_table.h"
#include "graph.h"
#include "manifest.h"
#include "read_facts.h"
#include "category_traits.h"
#include "diagnoses.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "score_json.h"
#include "score_report.h"

namespace {

constexpr std::string_view kMagic = GROUNDTRUTH_FUZZ_MAGIC;
constexpr std::string_view kSeparator = GROUNDTRUTH_FUZZ_SEPARATOR;

// The longest error line the tool may print: two bounded fields and a
// bounded problem, each escaped (four bytes a byte at worst), and the rest.
constexpr size_t kMaxErrorBytes = 4 * (2 * groundtruth::kEchoedFieldBytes + 2 * groundtruth::kEchoedProblemBytes) + 512;

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::abort();
}

// The reader opens files by path, so each part goes into an in-memory file,
// reached through its /proc/self/fd entry: nothing touches the disk.
class InputFile {
 public:
  explicit InputFile(const char* name) : fd_(memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) die("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  const std::string& hold(std::string_view bytes) {
    if (ftruncate(fd_, 0) != 0) die("ftruncate");
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
      if (n <= 0) die("pwrite");
      done += static_cast<size_t>(n);
    }
    return path_;
  }

 private:
  int fd_;
  std::string path_;
};

struct Parts {
  std::string_view file;
  std::optional<std::string_view> twin;
  std::optional<std::string_view> start_list;
  groundtruth::ScoreCategory category = groundtruth::ScoreCategory::starts;
  groundtruth::ScoreScope scope = groundtruth::ScoreScope::program;
  bool hex = false;
};

Parts split(std::string_view input) {
  if (!input.starts_with(kMagic) || input.size() == kMagic.size()) return {input, std::nullopt, std::nullopt};
  Parts parts;
  auto mode = static_cast<unsigned char>(input[kMagic.size()]);
  if (mode & 1) parts.category = groundtruth::ScoreCategory::ranges;
  else parts.category = groundtruth::kScoreCategories[(mode >> 2) & 7];
  parts.hex = (mode & 2) != 0;
  if (mode & 32) parts.scope = groundtruth::ScoreScope::file;
  std::string_view rest = input.substr(kMagic.size() + 1);
  std::vector<std::string_view> pieces;
  while (pieces.size() < 2) {
    size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) break;
    pieces.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
  pieces.push_back(rest);
  parts.file = pieces[0];
  if (pieces.size() > 1 && !pieces[1].empty()) parts.twin = pieces[1];
  if (pieces.size() > 2) parts.start_list = pieces[2];
  return parts;
}

// An error the tool prints as its one line on standard error.
void require_clean_line(const char* kind, const std::string& text) {
  bool control = std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
  if (control || text.size() > kMaxErrorBytes) {
    std::fprintf(stderr, "%s of %zu bytes that is not one clean line: %.2000s\n", kind, text.size(), text.c_str());
    std::abort();
  }
}

// The score verb's work on one list: the score, the look at bare numbers in
// the other base, the diagnoses, the report and the JSON.
void score(const groundtruth::Facts& facts, const Parts& parts, const groundtruth::ParsedList& listed) {
  const groundtruth::CategoryTruth truth = groundtruth::truth_of(facts, parts.category, parts.scope);
  groundtruth::CategoryScore score = groundtruth::score_list(facts, parts.category, truth, listed, parts.scope);
  groundtruth::more_true_positives_read_otherwise(facts, truth, score, listed, *parts.start_list, parts.hex);
  groundtruth::diagnose_offset(facts, truth, listed, score);
  groundtruth::ScoreRun run;
  // The facts are the caller's: the run only borrows them.
  run.files.push_back({"", "fuzzed", {std::shared_ptr<void>(), &facts}, {std::move(score)}});
  groundtruth::score_report_text(run, {.per_function = true});
  groundtruth::score_json_text(run, {.per_function = true});
}

std::string outcome;

}  // namespace

// The last input's outcome: "error in the file: PROBLEM" (or the twin, or the
// list), or every check line followed by the manifest.
const std::string& fuzz_outcome() { return outcome; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  outcome.clear();
  static InputFile file("groundtruth-fuzz-file");
  static InputFile twin("groundtruth-fuzz-twin");
  Parts parts = split(std::string_view(reinterpret_cast<const char*>(data), size));

  // A list that does not parse is not scored; the file is read all the same.
  std::optional<groundtruth::ParsedList> listed;
  if (parts.start_list) {
    try {
      listed = groundtruth::parse_list(*parts.start_list, groundtruth::list_shape(parts.category), parts.hex, "list");
    } catch (const groundtruth::FaultError& e) {
      require_clean_line("FaultError", e.what());
      outcome = "error in the list: " + e.fault().shown_text() + "\n";
    }
  }

  const std::string& path = file.hold(parts.file);
  std::optional<std::string> twin_path;
  if (parts.twin) twin_path = twin.hold(*parts.twin);
  groundtruth::Facts facts;
  try {
    facts = groundtruth::read_facts(path, twin_path);
  } catch (const groundtruth::FaultError& e) {
    require_clean_line("FaultError", e.what());
    const bool twin_at_fault = twin_path && e.fault().shown_file() == groundtruth::one_line(*twin_path, groundtruth::kEchoedFieldBytes);
    outcome += std::string(twin_at_fault ? "error in the twin: " : "error in the file: ") + e.fault().shown_text();
    return 0;
  }
  // Everything the verbs print from the facts, made as they make it. A check
  // prints one line per property; a line break inside one could forge another.
  for (const auto& line : groundtruth::check_all(facts)) {
    std::string text = groundtruth::format_line(line);
    if (text.find('\n') != std::string::npos) {
      std::fprintf(stderr, "check line of more than one line: %s\n", text.c_str());
      std::abort();
    }
    outcome += text + "\n";
  }
  outcome += groundtruth::manifest_text(facts, "input");
  groundtruth::call_graph_dot(facts, "input");
  if (listed && !facts.functions().empty()) score(facts, parts, *listed);
  return 0;
}
