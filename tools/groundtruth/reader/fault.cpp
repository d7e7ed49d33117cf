/*
 * Formats faults as the single bounded line a user sees, and builds the exceptions that carry
 * them.
 */
#include "fault.h"

#include "text.h"

namespace groundtruth {

std::string Fault::shown_file() const { return one_line(file, kEchoedFieldBytes); }
std::string Fault::shown_text() const { return one_line(text, kEchoedProblemBytes); }

std::string fault_line(const Fault& fault) {
  return fault.file.empty() ? fault.shown_text() : fault.shown_file() + ": " + fault.shown_text();
}

std::vector<Fault> faults_of(const std::string& file, FaultPart part, const std::vector<std::string>& texts) {
  std::vector<Fault> out;
  for (const auto& text : texts) out.push_back({file, part, text});
  return out;
}

std::vector<std::string> texts_of(const std::vector<Fault>& faults) {
  std::vector<std::string> out;
  for (const auto& fault : faults) out.push_back(fault.text);
  return out;
}

// fault_ is declared before line_, so it is already filled when fault_line() reads it. Keeping the
// finished line lets the noexcept what() return a pointer without building a string.
FaultError::FaultError(Fault fault) : fault_(std::move(fault)), line_(fault_line(fault_)) {}

FaultError FaultError::command_line(std::string problem, std::string usage) {
  FaultError error(Fault{"", FaultPart::command_line, std::move(problem)});
  error.usage_ = std::move(usage);
  // Extends the line the constructor built, since what() reads line_ and not usage_.
  error.line_ += "; usage: " + error.usage_;
  return error;
}

FaultError FaultError::in_tool(std::string text) { return FaultError(Fault{"", FaultPart::tool, std::move(text)}); }

}  // namespace groundtruth
