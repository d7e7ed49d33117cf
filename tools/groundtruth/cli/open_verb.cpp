#include "open_verb.h"

#include <iostream>

#include "check_result.h"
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

bool publishable(const std::string& verb, const VerbInput& input) {
  std::string why;
  if (!input.facts.named()) why = names_unknown(input.facts).found;
  else if (!input.facts.misplaced_targets().empty()) why = join(input.facts.misplaced_targets(), "; ");
  if (why.empty()) return true;
  std::cerr << "groundtruth " << verb << ": " << one_line(input.args.file, kEchoedFieldBytes) << ": "
            << one_line(why, kEchoedProblemBytes) << "\n";
  return false;
}

}  // namespace groundtruth
