/*
 * Turns a manifest's JSON into newline-terminated text lists, and gets that JSON by running the
 * tool's describe verb and parsing its standard output. The category lists pass addresses through
 * hex, while the single-field list writes them in decimal. A missing manifest member throws, since
 * lookups use at().
 */
#include "manifest_lists.h"

#include <cstdint>

#include <stdexcept>

#include "file_view.h"
#include "process_run.h"

namespace sample_test {

std::map<std::string, std::string> manifest_lists(const nlohmann::json& m) {
  // A category gets its key on the first append, so one without items is absent, not empty.
  std::map<std::string, std::string> lists;
  // Transfers name functions, so this must be filled before they become address pairs.
  std::map<std::string, uint64_t> start;
  for (const auto& f : m.at("functions")) {
    start[f.at("name")] = f.at("start");
    lists["starts"] += hex(f.at("start")) + "\n";
    lists["ranges"] += hex(f.at("start")) + " " + hex(f.at("end")) + "\n";
  }
  for (const auto& in : m.at("instructions")) lists["instructions"] += hex(in.at("at")) + "\n";
  for (const auto& b : m.at("blocks")) {
    lists["blocks"] += hex(b.at("start")) + " " + hex(b.at("end")) + "\n";
    // A null successor has no address to write, so its edge is left out.
    for (const auto& e : b.at("successors"))
      if (!e.at("to").is_null()) lists["cfg-edges"] += hex(b.at("start")) + " " + hex(e.at("to")) + "\n";
  }
  for (const auto& t : m.at("jump_tables")) {
    lists["jump-tables"] += hex(t.at("dispatch"));
    for (const auto& target : t.at("targets")) lists["jump-tables"] += " " + hex(target);
    lists["jump-tables"] += "\n";
  }
  // Exit calls are skipped before the lookup, which throws for a name not among the functions.
  for (const auto& t : m.at("transfers"))
    if (t.at("kind") != "exit-call") lists["edges"] += hex(start.at(t.at("from"))) + " " + hex(start.at(t.at("to"))) + "\n";
  for (const auto& n : m.at("non_returning")) lists["non-returning"] += hex(n.at("start")) + "\n";
  return lists;
}

std::string manifest_field_list(const nlohmann::json& m, const std::string& member, const std::string& field) {
  std::string out;
  for (const auto& item : m.at(member)) out += std::to_string(item.at(field).get<uint64_t>()) + "\n";
  return out;
}

nlohmann::json manifest_of(const Deliverable& d) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("groundtruth describe " + d.path + ": " + r.err);
  return nlohmann::json::parse(r.out);
}

}  // namespace sample_test
