/*
 * Turns a scoring run into one JSON document. The Json class receives the run piece by piece from
 * walk: begin_file starts a new object in file_, category and function fill it, and end_file moves
 * it into document_. A category has to arrive before its function counts, since these are appended
 * to the object that category() assigns. The free functions above the class build the values and
 * keep no state.
 */
#include "score_json.h"

#include <nlohmann/json.hpp>

#include "category_traits.h"
#include "json_text.h"
#include "locations.h"
#include "score_report.h"

namespace groundtruth {

namespace {

using nlohmann::ordered_json;

// Ordinary code gives null rather than a word, so a reader can test for the mark itself.
ordered_json class_json(NoReturnClass c) {
  switch (c) {
    case NoReturnClass::none: return nullptr;
    case NoReturnClass::sound: return "sound";
    case NoReturnClass::run_time: return "run-time";
  }
  return nullptr;
}

// An empty ratio becomes null, since 0 would read as a real score of zero. Both branches name the
// type because nullptr and a double have no common one.
ordered_json ratio_json(std::optional<double> r) { return r ? ordered_json(*r) : ordered_json(nullptr); }

ordered_json counts_json(const Counts& c) {
  return {{"true_positives", c.true_positives}, {"false_positives", c.false_positives},
          {"false_negatives", c.false_negatives}, {"precision", ratio_json(c.precision)},
          {"recall", ratio_json(c.recall)}, {"f1", ratio_json(c.f1)}};
}

ordered_json items_json(const std::vector<ScoredItem>& list) {
  ordered_json a = ordered_json::array();
  for (const auto& i : list) a.push_back({{"item", i.item}, {"where", i.where}, {"after_noreturn_call", class_json(i.after_noreturn)}});
  return a;
}

// The first keys are written for every category; the conditional ones below depend on the
// category's traits or on the scope, so a reader must expect them to be absent.
ordered_json category_json(const Facts& facts, const CategoryScore& s) {
  const CategoryTraits& t = traits(s.category);
  ordered_json c = {{"true_positives", s.true_positives}, {"false_positives", s.false_positives},
                    {"false_negatives", s.false_negatives}, {"ignored", s.ignored},
                    {"duplicates", s.duplicates}, {"precision", ratio_json(s.precision)},
                    {"recall", ratio_json(s.recall)}, {"f1", ratio_json(s.f1)},
                    {"missed", items_json(s.missed)}, {"false", items_json(s.false_items)}};
  // A category with ends gets the key even when no end is wrong, as an empty list.
  if (has_ends(s.category)) {
    ordered_json wrong = ordered_json::array();
    // The ends are unsigned, so the difference wraps and the cast restores its sign: 0x10 listed
    // for an end of 0x18 gives -8, and 0x20 gives 8.
    for (const auto& w : s.wrong_ends)
      wrong.push_back({{"start", w.start}, {"function", w.function}, {"listed_end", w.listed_end},
                       {"end", w.end}, {"off_by", static_cast<int64_t>(w.listed_end - w.end)},
                       {"after_noreturn_call", class_json(w.after_noreturn)}});
    c["wrong_ends"] = wrong;
  }
  c["ignored_items"] = items_json(s.ignored_items);
  c["scope"] = to_string(s.scope);
  c["reading"] = to_string(s.reading);
  c["not_reached"] = {{"listed", items_json(s.unreached)}, {"truth", s.unreached_truth}};
  if (s.scope == ScoreScope::file)
    c["file_functions"] = {{"count", facts.file_functions().size()},
                           {"from", to_string(facts.file_functions_from())},
                           {"sections", sections_scored(facts)}};
  c["after_noreturn_call"] = {{"missed", s.missed_after_noreturn()},
                              {"missed_sound", s.missed_after_noreturn(NoReturnClass::sound)},
                              {"false", s.false_after_noreturn()},
                              {"false_sound", s.false_after_noreturn(NoReturnClass::sound)}};
  // The key's name comes from the traits; a null name means that the category has no such count.
  if (t.alias.json_key) c[t.alias.json_key] = s.read_through_alias;
  // Here null means that no pairs were scored, while categories without targets lack the key.
  if (t.second == SecondField::targets) c["pairs"] = s.pairs ? counts_json(*s.pairs) : ordered_json(nullptr);
  c["diagnoses"] = s.diagnoses;
  return c;
}

class Json : public ScoreRunFormat {
 public:
  // The fresh object matters from the second file on, because end_file has moved the old one away.
  void begin_file(const ScoredFile& file) override {
    AddressRange range = scored_range(*file.facts);
    file_ = ordered_json::object();
    file_["scored_range"] = {{"start", range.start}, {"end", range.end}};
  }
  // Assigns the whole object, so it would wipe function counts added earlier under the same name.
  void category(const ScoredFile& file, const CategoryScore& s) override {
    file_[traits(s.category).json_name] = category_json(*file.facts, s);
  }
  void function(const ScoredFile& file, const CategoryScore& s, const FunctionCounts& f) override {
    ordered_json one = {{"function", f.label}, {"start", file.facts->function(f.function).start}};
    one.update(counts_json(f.counts));
    // Indexing creates a missing "per_function" as null and push_back turns that into an array, so
    // a category without function counts has no such key.
    file_[traits(s.category).json_name]["per_function"].push_back(one);
  }
  void end_file(const ScoredFile& file) override {
    // A run over one file gives that file's object itself as the document, without its name as a
    // key.
    if (one_file_) {
      document_ = std::move(file_);
      return;
    }
    // With a toolchain the result sits at document[toolchain][deliverable], otherwise at
    // document[deliverable]. Indexing creates the folder on its first file, and the reference lets
    // later ones join it.
    ordered_json& folder = file.toolchain.empty() ? document_ : document_[file.toolchain];
    folder[file.deliverable] = std::move(file_);
  }

  explicit Json(const ScoreRun& run) : one_file_(run.form == RunForm::one_file) {}
  // Moves the document out, so it is to be called once, after walk has finished.
  ordered_json document() { return std::move(document_); }

 private:
  bool one_file_;
  ordered_json file_;
  // Starts as an object so that a run without files gives {} and not null.
  ordered_json document_ = ordered_json::object();
};

}  // namespace

ordered_json score_json(const ScoreRun& run, const ReportOptions& options) {
  Json format(run);
  walk(run, options, format);
  return format.document();
}

std::string score_json_text(const ScoreRun& run, const ReportOptions& options) {
  return json_text(score_json(run, options)) + "\n";
}

}  // namespace groundtruth
