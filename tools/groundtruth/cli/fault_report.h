// Standard error's one writer. Every fault the tool reports is one line
// after the verb's prefix, "groundtruth VERB: " ("groundtruth: " before a
// verb is known):
//   an error           groundtruth VERB: FILE: TEXT    (TEXT alone for a fault of no file)
//   a command line     groundtruth VERB: PROBLEM; usage: USAGE
//   a warning          groundtruth VERB: warning: FILE: TEXT
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "fault.h"

namespace groundtruth {

class FaultReport {
 public:
  explicit FaultReport(const std::string& verb);

  void print(const Fault& fault) const;
  void print(const std::vector<Fault>& faults) const;
  // A thrown error, with the usage of a command line that cannot run.
  void print(const FaultError& error) const;
  // What else a run threw: not the input's fault, but the tool's (a
  // library that fails, memory that runs out).
  void print(const std::exception& error) const;

 private:
  void line(const std::string& text) const;

  std::string prefix_;
};

}  // namespace groundtruth
