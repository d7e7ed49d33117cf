#include "manifest.h"

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "program.h"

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

ordered_json function_json(const Function& f, bool reduced) {
  return {{"name", f.name},   {"source", f.source},        {"start", f.start},
          {"end", f.end},     {"fde", range_json(f.fde)}, {"prototype", prototype_of(f.name, reduced)}};
}

ordered_json number_json(const std::optional<NumberTable>& number) {
  if (!number) return nullptr;
  return {{"address", number->address}, {"size", number->size}, {"values", number->values}};
}

ordered_json jump_table_json(const JumpTable& t) {
  ordered_json bound = nullptr;
  if (t.bound_check) bound = {{"at", t.bound_check->at}, {"default", t.bound_check->default_target}};
  return {{"function", t.function}, {"dispatch", t.dispatch}, {"address", t.address},
          {"entry_size", t.entry_size}, {"targets", t.targets}, {"bound_check", bound}};
}

ordered_json instructions_json(const std::vector<Function>& functions) {
  ordered_json out = ordered_json::array();
  for (const auto& f : functions)
    for (const auto& in : f.code) out.push_back({{"at", in.address}, {"size", in.size}});
  return out;
}

ordered_json block_json(const BasicBlock& b) {
  ordered_json successors = ordered_json::array();
  for (const auto& e : b.successors) {
    ordered_json to = nullptr;
    if (e.to) to = *e.to;
    successors.push_back({{"to", to}, {"kind", to_string(e.kind)}});
  }
  return {{"start", b.start}, {"end", b.end}, {"function", b.function}, {"successors", successors}};
}

ordered_json fill_json(const FillRange& r) { return {{"start", r.start}, {"end", r.end}, {"kind", r.kind}}; }

ordered_json data_json(const DataInCode& d) { return {{"start", d.start}, {"end", d.end}, {"name", d.name}}; }

ordered_json library_call_json(const OutsideTransfer& t) {
  return {{"at", t.at}, {"from", t.from}, {"callee", t.to}, {"target", t.target}};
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
  m["schema"] = kManifestSchema;
  m["sha256"] = facts.file.sha256;
  m["arch"] = to_string(facts.file.arch);
  m["linking"] = to_string(facts.file.linking);
  m["symbols"] = facts.file.has_symbol_table ? "kept" : "stripped";
  m["variant"] = facts.reduced ? "reduced" : "full";
  m["toolchain"] = {{"compiler", evidence_json(facts.file.toolchain.compiler)},
                    {"assembler_linker", evidence_json(facts.file.toolchain.linker)},
                    {"c_library", evidence_json(facts.file.toolchain.c_library)}};
  m["functions"] = array_of(facts.functions, [&](const Function& f) { return function_json(f, facts.reduced); });
  m["number"] = number_json(facts.number);
  m["jump_tables"] = array_of(facts.jump_tables, jump_table_json);
  m["transfers"] = array_of(facts.transfers, transfer_json);
  ordered_json non_returning = ordered_json::array();
  for (const auto& name : facts.non_returning)
    for (const auto& f : facts.functions)
      if (f.name == name) non_returning.push_back({{"name", name}, {"start", f.start}});
  m["non_returning"] = non_returning;
  ordered_json library_calls = ordered_json::array();
  for (const auto& t : facts.outside_transfers)
    if (!t.into_program && !t.by_jump) library_calls.push_back(library_call_json(t));
  m["library_calls"] = library_calls;
  m["instructions"] = instructions_json(facts.functions);
  m["blocks"] = array_of(facts.blocks, block_json);
  m["fill"] = array_of(facts.fill, fill_json);
  m["data_in_code"] = array_of(facts.data_in_code, data_json);
  // A static file imports nothing: the key is absent rather than empty.
  if (facts.file.linking == Linking::dynamic_linked) m["imports"] = facts.file.imports;
  // Not read from the file: the settings the build says it used.
  if (const BuildSettings* recorded = build_settings_of(deliverable))
    m["recorded_by_build"] = {{"compile_options", recorded->compile_options},
                              {"link_options", recorded->link_options},
                              {"source_options", {{recorded->source_with_own_options, recorded->source_options}}}};
  return m;
}

}  // namespace groundtruth

namespace groundtruth {

std::string manifest_text(const Facts& facts, const std::string& deliverable) {
  return manifest(facts, deliverable).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace groundtruth
