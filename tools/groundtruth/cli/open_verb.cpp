#include "open_verb.h"

#include <iostream>

#include "read_facts.h"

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

}  // namespace groundtruth
