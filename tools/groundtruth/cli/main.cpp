// groundtruth VERB ...: a small dispatcher over the verbs of verbs.h.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "fault.h"
#include "fault_report.h"
#include "standard_output.h"
#include "text.h"
#include "tool_version.h"
#include "verbs.h"

namespace {

struct Verb {
  const char* name;
  const char* summary;
  const char* const* usage;
  int (*run)(const std::vector<std::string>&, const groundtruth::FaultReport&);
};

const Verb kVerbs[] = {
    {"check", "whether the file holds every property its deliverable promises", &groundtruth::kCheckUsage,
     groundtruth::verb_check},
    {"describe", "the file's manifest, the ground truth as JSON", &groundtruth::kDescribeUsage,
     groundtruth::verb_describe},
    {"score", "a tool's lists against the file's ground truth, or a folder of lists against dist/ or a release's corpus",
     &groundtruth::kScoreUsage, groundtruth::verb_score},
    {"graph", "the call graph, or one function's basic blocks, as Graphviz DOT", &groundtruth::kGraphUsage,
     groundtruth::verb_graph},
};

// A command line with no verb to run: one line on stderr, as for every
// error of the tool, before any verb.
int usage(const std::string& problem) {
  std::string usage = "groundtruth VERB ARGS... (verbs:";
  for (const auto& v : kVerbs) usage += std::string(" ") + v.name;
  usage += "; groundtruth help lists them)";
  groundtruth::FaultReport("").print(groundtruth::FaultError::command_line(problem, usage));
  return 2;
}

// groundtruth help, --help: each verb with what it does and its usage.
int help() {
  std::cout << "usage: groundtruth VERB ARGS...; groundtruth VERB --help prints one verb's usage\n\nverbs:\n";
  for (const auto& v : kVerbs) std::cout << "  " << v.name << ": " << v.summary << "\n    " << *v.usage << "\n";
  std::cout << "  help: this list (also --help)\n  --version: the tool's version\n";
  return 0;
}

// A closed standard output leaves descriptor 1 free, and the next file the
// tool opens would get it. Holding it with /dev/null opened for reading keeps
// it taken, and every write to it fails as on the closed descriptor.
void hold_closed_stdout() {
  if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF) return;
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && fd != STDOUT_FILENO) {
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
}

// Runs the verb; every error of any verb ends here, as one line on stderr
// that names the verb, and exit status 2.
int run(const Verb& verb, const std::vector<std::string>& args) {
  const groundtruth::FaultReport report(verb.name);
  try {
    return verb.run(args, report);
  } catch (const groundtruth::FaultError& e) {
    report.print(e);
  } catch (const std::exception& e) {
    report.print(e);
  }
  return 2;
}

// The verb's output reached standard output, or the run fails: a verdict or
// a manifest that nobody received is no success, and no failure either.
int with_output_written(groundtruth::StandardOutput& out, const std::string& verb, int status) {
  std::optional<groundtruth::Fault> fault = out.finish();
  if (!fault) return status;
  groundtruth::FaultReport(verb).print(*fault);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  hold_closed_stdout();
  groundtruth::StandardOutput out;
  if (argc < 2) return usage("no verb");
  std::string verb = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  if (verb == "--version" && args.empty()) {
    std::cout << groundtruth::kToolVersion << "\n";
    return with_output_written(out, verb, 0);
  }
  if ((verb == "help" || verb == "--help") && args.empty()) return with_output_written(out, verb, help());
  for (const auto& v : kVerbs) {
    if (verb == v.name) return with_output_written(out, verb, run(v, args));
  }
  return usage("unknown verb '" + groundtruth::one_line(verb, groundtruth::kEchoedFieldBytes) + "'");
}
