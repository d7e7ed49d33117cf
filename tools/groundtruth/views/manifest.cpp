#include "manifest.h"

namespace groundtruth {

namespace {

using nlohmann::ordered_json;

ordered_json range_json(const std::optional<AddressRange>& range) {
  if (!range) return nullptr;
  return {{"start", range->start}, {"end", range->end}};
}

ordered_json evidence_json(const ToolEvidence& evidence) {
  return {{"recorded", evidence.recorded}, {"read_from", evidence.read_from}};
}

ordered_json function_json(const Function& f) {
  return {{"name", f.name}, {"source", f.source}, {"start", f.start}, {"end", f.end},
          {"fde", range_json(f.fde)}};
}

ordered_json number_json(const std::optional<NumberTable>& number) {
  if (!number) return nullptr;
  return {{"address", number->address}, {"size", number->size}, {"values", number->values}};
}

ordered_json jump_table_json(const JumpTable& t) {
  return {{"function", t.function}, {"dispatch", t.dispatch}, {"address", t.address},
          {"entry_size", t.entry_size}, {"targets", t.targets}};
}

ordered_json transfer_json(const Transfer& t) {
  return {{"at", t.at}, {"from", t.from}, {"to", t.to}, {"kind", to_string(t.kind)}};
}

template <typename T, typename F>
ordered_json array_of(const std::vector<T>& items, F to_json) {
  ordered_json out = ordered_json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace

ordered_json manifest(const Facts& facts, const std::string& deliverable) {
  ordered_json m;
  m["deliverable"] = deliverable;
  m["sha256"] = facts.file.sha256;
  m["arch"] = to_string(facts.file.arch);
  m["linking"] = to_string(facts.file.linking);
  m["symbols"] = facts.file.has_symbol_table ? "kept" : "stripped";
  m["variant"] = facts.reduced ? "reduced" : "full";
  m["toolchain"] = {{"compiler", evidence_json(facts.file.toolchain.compiler)},
                    {"assembler_linker", evidence_json(facts.file.toolchain.linker)},
                    {"c_library", evidence_json(facts.file.toolchain.c_library)}};
  m["functions"] = array_of(facts.functions, function_json);
  m["number"] = number_json(facts.number);
  m["jump_tables"] = array_of(facts.jump_tables, jump_table_json);
  m["transfers"] = array_of(facts.transfers, transfer_json);
  // A static file imports nothing: the key is absent rather than empty.
  if (facts.file.linking == Linking::dynamic_linked) m["imports"] = facts.file.imports;
  return m;
}

}  // namespace groundtruth

namespace groundtruth {

std::string manifest_text(const Facts& facts, const std::string& deliverable) {
  return manifest(facts, deliverable).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace groundtruth
