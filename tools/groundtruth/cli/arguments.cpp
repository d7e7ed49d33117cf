#include "arguments.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "deliverable_identities.h"
#include "read_facts.h"
#include "text.h"

namespace groundtruth {

std::optional<VerbArguments> parse_verb_arguments(const std::string& verb, const std::string& usage,
                                                  const std::vector<std::string>& args, bool takes_starts,
                                                  bool takes_deliverable) {
  VerbArguments parsed;
  bool have_file = false;
  auto bad = [&](const std::string& problem) {
    std::cerr << "groundtruth " << verb << ": " << problem << "; usage: " << usage << "\n";
    return std::nullopt;
  };
  auto listed = [&](const std::string& category) {
    return std::any_of(parsed.lists.begin(), parsed.lists.end(), [&](const auto& l) { return l.first == category; });
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    // --ranges once stood alone after --starts LIST; it takes a list when the
    // next argument cannot be the file instead.
    bool ranges_has_list = has_value && !args[i + 1].starts_with("-") && (have_file || i + 2 < args.size());
    if (a == "--help") {
      std::cout << "usage: " << usage << "\n";
      parsed.help = true;
      return parsed;
    } else if (a == "--symbols" && has_value && !parsed.twin) {
      parsed.twin = args[++i];
    } else if (takes_starts && a == "--starts" && has_value && !parsed.starts) {
      parsed.starts = args[++i];
      parsed.lists.emplace_back("starts", *parsed.starts);
    } else if (takes_deliverable && a == "--deliverable" && has_value && !parsed.deliverable) {
      parsed.deliverable = args[++i];
      if (!deliverable_named(*parsed.deliverable)) {
        std::string known;
        for (const auto& d : deliverables()) known += (known.empty() ? "" : ", ") + d.name;
        return bad("no deliverable is named '" + one_line(*parsed.deliverable) + "' (" + known + ")");
      }
    } else if (takes_starts && a == "--ranges" && ranges_has_list && !listed("ranges")) {
      parsed.lists.emplace_back("ranges", args[++i]);
    } else if (takes_starts && a == "--ranges" && !parsed.ranges) {
      parsed.ranges = true;
    } else if (takes_starts && has_value && !args[i + 1].starts_with("-") &&
               (a == "--instructions" || a == "--jump-tables" || a == "--edges" || a == "--non-returning") &&
               !listed(a.substr(2))) {
      parsed.lists.emplace_back(a.substr(2), args[++i]);
    } else if (takes_starts && a == "--hex") {
      parsed.hex = true;
    } else if (takes_starts && a == "--json") {
      parsed.json = true;
    } else if (!have_file && !a.starts_with("-")) {
      parsed.file = a;
      have_file = true;
    } else {
      return bad("unexpected argument '" + one_line(a, kEchoedFieldBytes) + "'");
    }
  }
  if (!have_file) return bad("no file");
  if (parsed.ranges) {
    // The old form: the starts list holds ranges.
    if (!parsed.starts || listed("ranges")) return bad("--ranges without a list needs --starts LIST of ranges");
    for (auto& l : parsed.lists)
      if (l.first == "starts") l.first = "ranges";
  }
  if (takes_starts && parsed.lists.empty()) return bad("no list to score (--starts LIST, --ranges LIST, ...)");

  return parsed;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::optional<Facts> read_facts_or_report(const std::string& verb, const VerbArguments& args) {
  try {
    return read_facts(args.file, args.twin, args.deliverable);
  } catch (const FileError& e) {
    std::cerr << "groundtruth " << verb << ": " << e.what() << "\n";
    return std::nullopt;
  }
}

}  // namespace groundtruth
