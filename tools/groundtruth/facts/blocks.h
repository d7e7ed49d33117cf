// What a tool author scores code recovery against, derived from the decoded
// functions: their basic blocks, the bytes between them that are not code
// (fill), and the data placed among them.
#pragma once

#include "facts.h"

namespace groundtruth {

// Splits each function's code into basic blocks (see BasicBlock in facts.h).
std::vector<BasicBlock> basic_blocks(const Facts& facts);

// Every byte of the gaps that is not code: the no-operation fill, then zeros
// or anything else up to the next piece.
std::vector<FillRange> fill_ranges(const std::vector<Gap>& gaps);

// Data among the program's code: `number`.
std::vector<DataInCode> data_in_code(const Facts& facts);

}  // namespace groundtruth
