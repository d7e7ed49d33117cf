/*
 * Collects the rows that each property's own function returns into one list of tables, then
 * flattens those tables into a single list of rows.
 */
#include "wrong_cases.h"

#include "property_tables.h"

namespace sample_test {

const std::vector<PropertyTable>& property_tables() {
  // Names and order must equal those of groundtruth::properties(), since the coverage test
  // compares the two lists whole; a new property needs its entry at the same position.
  static const std::vector<PropertyTable> tables = {
      {"processor", processor_cases()},
      {"compiler", compiler_cases()},
      {"fixed-base", fixed_base_cases()},
      {"loadable", loadable_cases()},
      {"linking", linking_cases()},
      {"imports", imports_cases()},
      {"symbols", symbols_cases()},
      {"no-debug", no_debug_cases()},
      {"call-frames", call_frames_cases()},
      {"layout", layout_cases()},
      {"number", number_cases()},
      {"switch", switch_cases()},
      {"targets", targets_cases()},
      {"tail-calls", tail_calls_cases()},
      {"nonret-calls", nonret_calls_cases()},
      {"exit-calls", exit_calls_cases()},
      {"switch-arguments", switch_arguments_cases()},
      {"no-copied-bodies", no_copied_bodies_cases()},
      {"cmov", cmov_cases()},
      {"separate-pieces", separate_pieces_cases()},
  };
  return tables;
}

const std::vector<WrongCase>& wrong_cases() {
  // Built on the first call, which builds the tables first if need be, so neither list depends on
  // the initialization order of globals in other files.
  static const std::vector<WrongCase> all = [] {
    std::vector<WrongCase> rows;
    // Copies the rows, so the tables keep theirs.
    for (const PropertyTable& table : property_tables()) rows.insert(rows.end(), table.rows.begin(), table.rows.end());
    return rows;
  }();
  return all;
}

}  // namespace sample_test
