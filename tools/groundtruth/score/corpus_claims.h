// What a corpus says of itself, held against what it holds. SHA256SUMS and
// index.json at its top give each file's hash; a toolchain folder's name,
// its toolchain.txt and the index say which toolchain built its files, and
// the files record it themselves (the compiler's lines in .comment).
#pragma once

#include <string>
#include <vector>

#include "deliverable_folder.h"
#include "score_run.h"

namespace groundtruth {

// Throws FaultError for a file whose bytes are not those its corpus's
// SHA256SUMS or index.json gives, and for a SHA256SUMS or index.json that
// cannot be read as one. Warns of a toolchain the files do not record, of
// a claim that nothing backs (no SHA256SUMS, index.json or toolchain.txt, a
// file neither lists), of claims that disagree, and of two toolchain
// folders that hold the same files. `cache` reads each deliverable once.
void hold_corpus_to_its_claims(const std::string& corpus, const std::vector<DeliverableFolder>& folders,
                               FactsCache& cache, std::vector<Fault>& warnings);

}  // namespace groundtruth
