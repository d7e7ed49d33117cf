#include "arguments.h"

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
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool has_value = i + 1 < args.size();
    if (a == "--symbols" && has_value && !parsed.twin) {
      parsed.twin = args[++i];
    } else if (takes_starts && a == "--starts" && has_value && !parsed.starts) {
      parsed.starts = args[++i];
    } else if (takes_deliverable && a == "--deliverable" && has_value && !parsed.deliverable) {
      parsed.deliverable = args[++i];
      if (!deliverable_named(*parsed.deliverable)) {
        std::string known;
        for (const auto& d : deliverables()) known += (known.empty() ? "" : ", ") + d.name;
        return bad("no deliverable is named '" + one_line(*parsed.deliverable) + "' (" + known + ")");
      }
    } else if (takes_starts && a == "--ranges") {
      parsed.ranges = true;
    } else if (!have_file && !a.starts_with("-")) {
      parsed.file = a;
      have_file = true;
    } else {
      return bad("unexpected argument '" + one_line(a, kEchoedFieldBytes) + "'");
    }
  }
  if (!have_file) return bad("no file");
  if (takes_starts && !parsed.starts) return bad("no --starts LIST");
  return parsed;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::optional<Facts> read_facts_or_report(const std::string& verb, const VerbArguments& args) {
  try {
    Facts facts = read_facts(args.file, args.twin);
    if (args.deliverable) {
      facts.expected = deliverable_named(*args.deliverable);
      facts.expected_by = "--deliverable";
    }
    return facts;
  } catch (const FileError& e) {
    std::cerr << "groundtruth " << verb << ": " << e.what() << "\n";
    return std::nullopt;
  }
}

}  // namespace groundtruth
