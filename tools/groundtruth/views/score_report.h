// The report `score` prints for one file: which scope it scored, then each
// category's counts, ratios, notes and diagnoses, and each miss and false
// item with where it lies; as text, or as one JSON object.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>  // the document's users include json.hpp

#include "facts.h"
#include "score_categories.h"

namespace groundtruth {

struct ReportOptions {
  bool per_function = false;  // each program function's own counts, where the category has them
};

std::string format_scores(const Facts& facts, const std::vector<CategoryScore>& scores, const ReportOptions& options = {});
nlohmann::ordered_json scores_json(const Facts& facts, const std::vector<CategoryScore>& scores,
                                   const ReportOptions& options = {});
// The same, as `score --json` prints it: indented, with a final newline.
std::string scores_json_text(const Facts& facts, const std::vector<CategoryScore>& scores,
                             const ReportOptions& options = {});

// "1056 functions of .init, .plt, .text, __libc_freeres_fn and .fini, from
// the symbol table": what the file scope scores against.
std::string file_scope_text(const Facts& facts);

}  // namespace groundtruth
