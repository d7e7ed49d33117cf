// The tool's one kind of fault: the file at fault, the part of it at fault,
// what is wrong, and its grade. An error stops the run: a file that cannot
// be read as what it must be, a command line that cannot run, the tool
// itself failing; it is thrown as a FaultError. A file that can be read and
// is wrong (its loader's view, its naming, its code's structure) has its
// faults recorded instead, for the checks to judge; a warning says what the
// run took otherwise or not at all, and the run goes on. The command line
// prints every one of them as one line after the verb's name.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace groundtruth {

// What a fault bears on.
enum class FaultPart : uint8_t {
  file,          // the file as a whole: it cannot be read, or is not what it must be
  linking,       // the interpreter, the dynamic table and the libraries it needs
  imports,       // the string, symbol and version tables
  relocations,   // what the relocations write
  start_up,      // what runs before main and after it, and the entry code's call
  naming,        // what a stripped file's structure lacks to lead to the sample
  structure,     // where the code's structure disagrees with its names, or its targets with its instructions
  list_line,     // a line of a tool's list
  folder,        // a folder the run was given, or an entry of it
  corpus,        // what a corpus claims of its files: their hashes, index and toolchains
  command_line,  // what the tool was asked to do
  output,        // what the tool writes: standard output, the page
  tool,          // the tool itself: a library that fails, memory that runs out
};

enum class FaultGrade : uint8_t {
  error,    // the run stops, or the check fails
  warning,  // the run goes on, and says what it took otherwise or not at all
};

struct Fault {
  std::string file;  // as given ("standard input" for "-"); empty for a fault of no file
  FaultPart part = FaultPart::file;
  std::string text;  // what is wrong, in a few words
  FaultGrade grade = FaultGrade::error;

  static Fault warning(std::string file, FaultPart part, std::string text) {
    return {std::move(file), part, std::move(text), FaultGrade::warning};
  }

  // The file and the text as a line shows them. A name from the file or
  // from the user may hold control bytes or be megabytes long: each is
  // escaped, and cut to a bounded length (text.h).
  std::string shown_file() const;
  std::string shown_text() const;
};

// The fault as one line: "FILE: TEXT", or "TEXT" for a fault of no file.
std::string fault_line(const Fault& fault);

// Each text as a fault of `part` in `file`; and the faults' texts, in order,
// for what reads them as text (a check's finding).
std::vector<Fault> faults_of(const std::string& file, FaultPart part, const std::vector<std::string>& texts);
std::vector<std::string> texts_of(const std::vector<Fault>& faults);

// The one exception of every layer: an error, its fault carried to the
// command line. what() is the line the command line prints after the verb.
class FaultError : public std::exception {
 public:
  explicit FaultError(Fault fault);
  // A file (the ELF file, its twin, a list, a folder) that cannot be read
  // as what it must be.
  FaultError(std::string file, std::string text)
      : FaultError(Fault{std::move(file), FaultPart::file, std::move(text)}) {}
  // A command line that cannot run: what() is "PROBLEM; usage: USAGE".
  static FaultError command_line(std::string problem, std::string usage);
  // The tool itself fails, whatever its input.
  static FaultError in_tool(std::string text);

  const Fault& fault() const { return fault_; }
  const std::string& usage() const { return usage_; }  // the verb's usage, for a command line
  const char* what() const noexcept override { return line_.c_str(); }

 private:
  Fault fault_;
  std::string usage_;
  std::string line_;
};

}  // namespace groundtruth
