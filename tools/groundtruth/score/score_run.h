// One score run as a value: the files scored, each with its categories'
// scores and their diagnoses, and the warnings of the run, for one file and
// for a folder of deliverables or a corpus alike. The views render it; the
// command line prints what they render and the warnings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "category.h"
#include "facts.h"
#include "fault.h"
#include "list_scoring.h"

namespace groundtruth {

struct ScoredFile {
  std::string toolchain;    // the corpus folder it is in; empty outside a corpus
  std::string deliverable;  // its name
  std::shared_ptr<const Facts> facts;
  std::vector<CategoryScore> categories;  // in the order its lists were taken
};

enum class RunForm {
  one_file,  // score FILE LISTS...
  folder,    // score DIST_DIR --lists DIR
  corpus,    // score CORPUS --lists DIR: a folder per toolchain
};

struct ScoreRun {
  RunForm form = RunForm::one_file;
  std::vector<ScoredFile> files;
  // Faults of the warning grade, in the order they arose: what was given to
  // the run that it scored otherwise or not at all (a list, a folder, a
  // corpus's claim), each naming it as its file.
  std::vector<Fault> warnings;
};

// How the run names a file beside others: in a corpus, "toolchain/deliverable".
std::string file_label(const ScoredFile& file);

// A list to score, and the category its option (or the old form) gave it.
struct ListToScore {
  ScoreCategory category;
  std::string path;  // "-" for standard input
};

struct ScoreRequest {
  std::string file;  // the file, or with lists_dir the folder of deliverables or the corpus
  std::optional<std::string> twin;
  std::vector<ListToScore> lists;
  std::optional<std::string> lists_dir;
  bool hex = false;  // bare numbers in the lists are hex
  ScoreScope scope = ScoreScope::program;
  ScoreReading reading = ScoreReading::run_time;
};

// Scores what `request` names into `run`. Every list is read and parsed
// before any is scored, so that a bad one stops the run before anything is
// scored. Throws FaultError for a file, list or folder that cannot be read as
// what it must be; `run` then holds the warnings that came before.
void score_run(const ScoreRequest& request, ScoreRun& run);

}  // namespace groundtruth
