/*
 * Turns a verb's argument strings into a VerbArguments in one left-to-right pass, then checks what
 * can only be judged once the whole line has been seen. In the pass the first matching branch
 * wins, and an option's value is consumed with it by advancing the index. An option that no branch
 * accepts, such as a second --symbols or one with no value after it, ends in the last branch and
 * is thrown as an unexpected argument. The VerbSyntax flags decide which branches are open, and
 * its usage text goes into each error.
 */
#include "arguments.h"

#include <algorithm>
#include <filesystem>

#include "deliverable_folder.h"
#include "deliverable_identities.h"
#include "fault.h"
#include "text.h"

namespace groundtruth {

namespace {

// The category the list option `argument` (--starts, --ranges, ...) names,
// or null for another argument.
const ScoreCategory* list_option(const std::string& argument) {
  for (const ScoreCategory& c : kScoreCategories)
    if (argument == std::string("--") + to_string(c)) return &c;
  return nullptr;
}

}  // namespace

VerbArguments parse_verb_arguments(const VerbSyntax& syntax, const std::vector<std::string>& args) {
  VerbArguments parsed;
  bool have_file = false;
  bool old_ranges_form = false;  // --ranges without a list: the starts list holds ranges
  auto bad = [&](const std::string& problem) { return FaultError::command_line(problem, syntax.usage); };
  auto listed = [&](ScoreCategory category) {
    return std::any_of(parsed.lists.begin(), parsed.lists.end(), [&](const auto& l) { return l.category == category; });
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    const ScoreCategory* category = syntax.takes_lists ? list_option(a) : nullptr;
    // Whether the option's list follows. --ranges once stood alone after
    // --starts LIST; it takes a list when the next argument cannot be the
    // file instead.
    auto list_follows = [&](ScoreCategory c) {
      // "-" alone is a list: standard input.
      bool option_like = has_value && args[i + 1].starts_with("-") && args[i + 1] != "-";
      switch (c) {
        case ScoreCategory::starts: return has_value;
        // With no file so far, the next argument is a list only if another follows it to be the
        // file. In `--ranges r.txt prog` (i = 0, three arguments) 2 < 3 makes r.txt the list; in
        // `--starts s.txt --ranges prog` (i = 2, four arguments) 4 < 4 fails and prog is left to
        // be the file.
        case ScoreCategory::ranges: return has_value && !option_like && (have_file || i + 2 < args.size());
        default: return has_value && !option_like;
      }
    };
    if (a == "--help") {
      // Returns at once, so the file may be empty and the checks after the loop are not made; a
      // caller must look at help first.
      parsed.help = true;
      return parsed;
    } else if (a == "--symbols" && has_value && !parsed.twin) {
      parsed.twin = args[++i];
    } else if (syntax.takes_deliverable && a == "--deliverable" && has_value && !parsed.deliverable) {
      parsed.deliverable = args[++i];
      if (!deliverable_named(*parsed.deliverable))
        throw bad("no deliverable is named '" + one_line(*parsed.deliverable, kEchoedFieldBytes) + "' (" +
                  deliverable_names() + ")");
    } else if (category && !listed(*category) && list_follows(*category)) {
      parsed.lists.push_back({*category, args[++i]});
    } else if (category && *category == ScoreCategory::ranges && !old_ranges_form) {
      // Reached when no list follows --ranges, or when ranges already has one; the check after the
      // loop refuses the second case.
      old_ranges_form = true;
    } else if (syntax.takes_lists && a == "--hex") {
      parsed.hex = true;
    } else if (syntax.takes_lists && a == "--json" && !parsed.csv) {
      // Whichever of --json and --csv comes second is refused, so at most one of the two is set.
      parsed.json = true;
    } else if (syntax.takes_lists && a == "--csv" && !parsed.json) {
      parsed.csv = true;
    } else if (syntax.takes_lists && a == "--lists" && has_value && !parsed.lists_dir) {
      parsed.lists_dir = args[++i];
    } else if (syntax.takes_function && a == "--function" && has_value && !parsed.function) {
      parsed.function = args[++i];
    } else if (syntax.takes_lists && a == "--per-function") {
      parsed.per_function = true;
    } else if (syntax.takes_lists && a == "--scope" && has_value) {
      const std::string& scope = args[++i];
      if (scope == "file") parsed.scope = ScoreScope::file;
      else if (scope != "program") throw bad("--scope is program or file, not '" + one_line(scope, kEchoedFieldBytes) + "'");
    } else if (syntax.takes_lists && a == "--html" && has_value && !parsed.html) {
      parsed.html = args[++i];
      // Standard output holds the report; the page is a file of its own.
      if (*parsed.html == "-") throw bad("--html takes the file to write the page to; standard output holds the report");
    } else if (syntax.takes_lists && a == "--reading" && has_value) {
      const std::string& reading = args[++i];
      if (reading == "sound") parsed.reading = ScoreReading::sound;
      else if (reading != "run-time")
        throw bad("--reading is sound or run-time, not '" + one_line(reading, kEchoedFieldBytes) + "'");
    } else if (!have_file && !a.starts_with("-")) {
      // A lone "-" also starts with a dash, so it is never taken as the file.
      parsed.file = a;
      have_file = true;
    } else {
      throw bad("unexpected argument '" + one_line(a, kEchoedFieldBytes) + "'");
    }
  }
  if (!have_file) throw bad("no file");
  if (old_ranges_form) {
    if (!listed(ScoreCategory::starts) || listed(ScoreCategory::ranges))
      throw bad("--ranges without a list needs --starts LIST of ranges");
    // Done after the loop because --ranges may also stand before --starts; {starts, s.txt} becomes
    // {ranges, s.txt}.
    for (auto& l : parsed.lists)
      if (l.category == ScoreCategory::starts) l.category = ScoreCategory::ranges;
  }
  if (parsed.lists_dir && !parsed.lists.empty()) throw bad("--lists DIR takes the lists DIR holds, and no other");
  if (syntax.takes_lists && parsed.lists.empty() && !parsed.lists_dir)
    throw bad("no list to score (--starts LIST, --ranges LIST, ..., or --lists DIR)");
  int from_stdin = 0;
  // Each path equal to "-" adds 1, since standard input can be read through only once.
  for (const auto& l : parsed.lists) from_stdin += l.path == "-";
  if (from_stdin > 1) throw bad("only one list can be read from standard input ('-')");
  return parsed;
}

// A path that ends in a slash gives an empty name.
std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace groundtruth
