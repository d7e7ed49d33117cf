/*
 * Carries a verb from raw arguments to loaded facts, with --help answered before any file is read,
 * and decides whether those facts may be published.
 */
#include "open_verb.h"

#include <iostream>
#include <optional>

#include "check_result.h"
#include "fault.h"
#include "read_facts.h"
#include "text.h"

namespace groundtruth {

std::optional<VerbInput> open_verb(const VerbSyntax& syntax, const std::vector<std::string>& args) {
  VerbArguments parsed = parse_verb_arguments(syntax, args);
  if (parsed.help) {
    std::cout << "usage: " << syntax.usage << "\n";
    return std::nullopt;
  }
  Facts facts = read_facts(parsed.file, parsed.twin, parsed.deliverable);
  return VerbInput{std::move(parsed), std::move(facts)};
}

bool publishable(const VerbInput& input, const FaultReport& report) {
  std::optional<Fault> fault;
  // Naming is tested first and only one fault is reported, so misplaced targets stay unmentioned
  // while the names are unknown.
  if (!input.facts.named())
    fault = Fault{input.args.file, FaultPart::naming, names_unknown(input.facts).found};
  else if (!input.facts.misplaced_targets().empty())
    fault = Fault{input.args.file, FaultPart::structure, join(input.facts.misplaced_targets(), "; ")};
  if (!fault) return true;
  report.print(*fault);
  return false;
}

}  // namespace groundtruth
