// groundtruth VERB ...: a small dispatcher over the verbs of verbs.h.
#include <iostream>
#include <string>
#include <vector>

#include "verbs.h"

namespace {

struct Verb {
  const char* name;
  int (*run)(const std::vector<std::string>&);
};

const Verb kVerbs[] = {
    {"check", groundtruth::verb_check},
    {"describe", groundtruth::verb_describe},
    {"score", groundtruth::verb_score},
    {"graph", groundtruth::verb_graph},
};

// One line on stderr, as for every error of the tool.
int usage(const std::string& problem) {
  std::cerr << "groundtruth: " << problem << "; usage: groundtruth VERB ARGS... (verbs:";
  for (const auto& v : kVerbs) std::cerr << " " << v.name;
  std::cerr << ")\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no verb");
  std::string verb = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const auto& v : kVerbs) {
    if (verb == v.name) {
      try {
        return v.run(args);
      } catch (const std::exception& e) {
        std::cerr << "groundtruth " << verb << ": " << e.what() << "\n";
        return 2;
      }
    }
  }
  return usage("unknown verb '" + verb + "'");
}
