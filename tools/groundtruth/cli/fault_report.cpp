/*
 * Turns faults and exceptions into lines on standard error; each print overload ends in line(),
 * which puts the prefix built once by the constructor before the text.
 */
#include "fault_report.h"

#include <iostream>

namespace groundtruth {

FaultReport::FaultReport(const std::string& verb)
    : prefix_(verb.empty() ? "groundtruth: " : "groundtruth " + verb + ": ") {}

void FaultReport::print(const Fault& fault) const {
  line((fault.grade == FaultGrade::warning ? "warning: " : "") + fault_line(fault));
}

void FaultReport::print(const std::vector<Fault>& faults) const {
  for (const auto& fault : faults) print(fault);
}

void FaultReport::print(const FaultError& error) const { line(error.what()); }

// The empty file name marks a fault of no file.
void FaultReport::print(const std::exception& error) const { print(Fault{"", FaultPart::tool, error.what()}); }

void FaultReport::line(const std::string& text) const { std::cerr << prefix_ << text << "\n"; }

}  // namespace groundtruth
