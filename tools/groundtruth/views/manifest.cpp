/*
 * Turns the facts about one file into a JSON document. Small builders each make the value for one
 * kind of fact, array_of runs a builder over a list, and manifest() puts the results together. The
 * document is an ordered_json, which keeps insertion order, so the order of the statements in
 * manifest() is the order of the keys in the output. Functions that the facts refer to by id are
 * looked up and written by name. manifest_text only turns the finished document into text.
 */
#include "manifest.h"

#include <nlohmann/json.hpp>

#include "build_settings.h"
#include "json_text.h"
#include "program.h"
#include "tool_version.h"

namespace groundtruth {

namespace {

using nlohmann::ordered_json;

// A missing range becomes null, so the key stays and a reader can tell it from an empty range.
ordered_json range_json(const std::optional<AddressRange>& range) {
  if (!range) return nullptr;
  // The JSON library reads a braced list as an object when every element is a pair that begins
  // with a string; one element of another form would turn the whole into an array.
  return {{"start", range->start}, {"end", range->end}};
}

ordered_json evidence_json(const ToolEvidence& evidence) {
  return {{"recorded", evidence.recorded}, {"read_from", evidence.read_from}};
}

// A function without a sample gets an empty prototype string, not null.
ordered_json function_json(const Function& f, bool reduced) {
  return {{"name", f.name()}, {"source", f.source()},     {"start", f.start},
          {"end", f.end},     {"fde", range_json(f.fde)}, {"prototype", f.sample ? prototype_of(*f.sample, reduced) : ""}};
}

ordered_json number_json(const std::optional<NumberTable>& number) {
  if (!number) return nullptr;
  return {{"address", number->address}, {"size", number->size}, {"values", number->values}};
}

ordered_json jump_table_json(const Facts& facts, const JumpTable& t) {
  // Stays null for a table without a bound check, so the key is present either way.
  ordered_json bound = nullptr;
  if (t.bound_check) bound = {{"at", t.bound_check->at}, {"default", t.bound_check->default_target}};
  return {{"function", facts.function(t.function).name()}, {"dispatch", t.dispatch}, {"address", t.address},
          {"entry_size", t.entry_size}, {"targets", t.targets}, {"bound_check", bound}};
}

ordered_json instructions_json(const std::vector<Function>& functions) {
  // A default-constructed value would be null; starting from array() makes an empty list print as
  // [].
  ordered_json out = ordered_json::array();
  // The result is one flat list in the order of the functions, and an entry does not say which
  // function it belongs to.
  for (const auto& f : functions)
    for (const auto& in : f.code) out.push_back({{"at", in.address}, {"size", in.size}});
  return out;
}

ordered_json block_json(const Facts& facts, const BasicBlock& b) {
  ordered_json successors = ordered_json::array();
  for (const auto& e : b.successors) {
    // An edge without a known target keeps its place in the list with a null "to", so the number
    // of successors stays right.
    ordered_json to = nullptr;
    if (e.to) to = *e.to;
    successors.push_back({{"to", to}, {"kind", to_string(e.kind)}});
  }
  // Null means that the block is not marked as running only after a call that never returns.
  ordered_json after = nullptr;
  if (b.only_after_noreturn_call)
    after = {{"from", b.only_after_noreturn_call->from}, {"sound", b.only_after_noreturn_call->sound}};
  return {{"start", b.start},
          {"end", b.end},
          {"function", facts.function(b.function).name()},
          {"successors", successors},
          {"only_after_noreturn_call", after}};
}

ordered_json fill_json(const FillRange& r) { return {{"start", r.start}, {"end", r.end}, {"kind", to_string(r.kind)}}; }

ordered_json library_call_json(const Facts& facts, const Transfer& t) {
  return {{"at", t.at}, {"from", facts.function(t.from).name()}, {"callee", t.library}, {"target", t.target}};
}

// The program function reached, or "exit".
ordered_json transfer_json(const Facts& facts, const Transfer& t) {
  std::string to = t.to ? facts.function(*t.to).name() : name_of(LibraryFunction::exit);
  return {{"at", t.at}, {"from", facts.function(t.from).name()}, {"to", to}, {"kind", to_string(t.kind)}};
}

// Takes a plain function or a lambda; the lambdas in manifest() carry the facts that some builders
// need. The order of the items is kept.
template <typename Items, typename F>
ordered_json array_of(const Items& items, F to_json) {
  ordered_json out = ordered_json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace

ordered_json manifest(const Facts& facts, const std::string& deliverable) {
  const FileStructure& file = facts.file();
  ordered_json m;
  m["deliverable"] = deliverable;
  m["schema"] = kManifestSchema;
  m["sha256"] = file.sha256;
  m["arch"] = to_string(file.arch);
  m["linking"] = to_string(file.linking);
  m["symbols"] = file.has_symbol_table ? "kept" : "stripped";
  m["variant"] = facts.reduced() ? "reduced" : "full";
  m["toolchain"] = {{"compiler", evidence_json(file.toolchain.compiler)},
                    {"assembler_linker", evidence_json(file.toolchain.linker)},
                    {"c_library", evidence_json(file.toolchain.c_library)}};
  m["functions"] = array_of(facts.functions(), [&](const Function& f) { return function_json(f, facts.reduced()); });
  m["number"] = number_json(facts.number());
  m["jump_tables"] = array_of(facts.jump_tables(), [&](const JumpTable& t) { return jump_table_json(facts, t); });
  ordered_json transfers = ordered_json::array();
  ordered_json library_calls = ordered_json::array();
  for (const auto& t : facts.transfers()) {
    // Calls and jumps into the middle of a function too: every transfer the code makes.
    if (t.between_program_functions() || t.kind == TransferKind::into_function)
      transfers.push_back(transfer_json(facts, t));
    // This is a second test, not the alternative to the one above, so nothing here keeps a
    // transfer out of both lists. A library function reached by a jump is left out.
    if (t.to_library() && !t.by_jump) library_calls.push_back(library_call_json(facts, t));
  }
  m["transfers"] = transfers;
  // Functions without a sample are skipped, as the test needs one. The has_return_path flag marks
  // those whose code still holds a way to return.
  ordered_json non_returning = ordered_json::array();
  for (const auto& f : facts.functions())
    if (f.sample && never_returns(*f.sample)) non_returning.push_back({{"name", f.name()}, {"start", f.start}, {"has_return_path", f.has_return_path}});
  m["non_returning"] = non_returning;
  m["library_calls"] = library_calls;
  m["instructions"] = instructions_json(facts.functions());
  m["blocks"] = array_of(facts.blocks(), [&](const BasicBlock& b) { return block_json(facts, b); });
  m["fill"] = array_of(facts.fill(), fill_json);
  // The data placed among the program's code: `number`.
  ordered_json data = ordered_json::array();
  // Gives the table that m["number"] describes once more, as a range; without a table the list
  // stays empty.
  if (facts.number()) data.push_back({{"start", facts.number()->address}, {"end", facts.number()->end()}, {"name", "number"}});
  m["data_in_code"] = data;
  // A static file imports nothing: the key is absent rather than empty.
  if (file.linking == Linking::dynamic_linked) m["imports"] = file.imports;
  // Not read from the file: the settings the build says it used, for a file
  // of the compiler family they are settings of.
  auto compiler = program_compiler(file.toolchain.compiler);
  // The lookup is given the deliverable's name alone, so the comparison of compiler families below
  // is what ties the settings to the file's contents. If the settings or the compiler are unknown,
  // or the families differ, the key is left out.
  const BuildSettings* recorded = build_settings_of(deliverable);
  if (recorded && compiler && compiler->family == build_compiler().family)
    m["recorded_by_build"] = {{"compile_options", recorded->compile_options},
                              {"link_options", recorded->link_options},
                              {"source_options", {{recorded->source_with_own_options, recorded->source_options}}}};
  // Every function of the executable sections, the C library's too, and whence they come.
  ordered_json whole = ordered_json::array();
  // Writes whether the entry is linked to a program function, not which one: an id of 0 still
  // counts as true, because has_value() is asked.
  for (const auto& f : facts.file_functions())
    whole.push_back({{"start", f.start}, {"end", f.end}, {"names", f.names}, {"program", f.program.has_value()}});
  m["file_functions"] = {{"from", to_string(facts.file_functions_from())}, {"functions", whole}};
  // Last, so that the keys before it keep their places: the tool that wrote this.
  m["tool_version"] = kToolVersion;
  return m;
}

std::string manifest_text(const Facts& facts, const std::string& deliverable) {
  return json_text(manifest(facts, deliverable));
}

}  // namespace groundtruth
