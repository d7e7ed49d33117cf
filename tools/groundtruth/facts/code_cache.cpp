/*
 * Decodes a range on first request and answers repeats from a map keyed by its exact bounds.
 */
#include "code_cache.h"

#include "facts.h"

namespace groundtruth {

const std::vector<Instruction>& CodeCache::code(uint64_t start, uint64_t end) {
  const std::pair<uint64_t, uint64_t> key{start, end};
  if (auto it = decoded_.find(key); it != decoded_.end()) return it->second;
  std::vector<Instruction> code;
  if (end > start && end - start <= kMaxDecodedBytes) {
    code = decoder_.decode(file_.bytes_at_address(start, end - start, "code of " + unnamed_function_label(start)), start);
  }
  // Empty results are stored too. Returned references survive later calls, because std::map
  // insertions move no elements.
  return decoded_.emplace(key, std::move(code)).first->second;
}

}  // namespace groundtruth
