// Properties of the file's ELF structure: processor, compiler, base address, linking,
// imports (both as the loader reads them), symbol table and start-up,
// debugging sections, call-frame entries.
#include <algorithm>
#include <set>

#include "build_settings.h"
#include "code_queries.h"
#include "program.h"
#include "promises.h"
#include "properties.h"

namespace groundtruth {

namespace {

std::string variant(const Facts& f) { return f.reduced() ? "reduced variant" : "full variant"; }

// "expected static for NAME (file name)": what the identity asks, and whence it came.
std::string expected_for(const Facts& f, const std::string& what) {
  // Reads f.expected() without testing it, so call this only once the file is known to have an
  // expected identity.
  return "expected " + what + " for " + f.expected()->name + " (" + to_string(f.expected_by()) + ")";
}

// A FILE symbol that stands for one of the program's C++ sources rather than
// an object of the start-up files or the C library (those are C, or ".o").
bool is_program_source_symbol(const std::string& name) {
  // Only the last path component is compared with the list, so "src/a.cpp" and "a.cpp" count as
  // the same source.
  auto slash = name.rfind('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const auto& sources = program_sources();
  if (std::find(sources.begin(), sources.end(), base) != sources.end()) return true;
  for (const char* ext : {".cpp", ".cc", ".cxx"}) {
    std::string e = ext;
    // A C++ source the program does not list counts as well, so that kept_symbols sees it as an
    // extra entry and fails. The strict size test leaves out a name that is nothing but an
    // extension, such as ".cc".
    if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// The entry code hands `main` to the C library's start routine, and no
// start-up or exit entry runs the program's code. The call is named by the
// relocation of the slot it goes through (a dynamic file), else by the
// symbols at its target (the file's or its twin's); a stripped static file
// alone names it by nothing, which confirms and refutes nothing. Entry code
// whose argument is not followed here (i386 position-independent code
// reaches it through the GOT) leaves `main` unconfirmed as well. Returns
// what was confirmed, for the line that passes.
std::string check_start_up(const Facts& f, std::vector<std::string>& problems) {
  const Function* main = f.function(SampleFunction::main);
  // Both addresses must be known before they can disagree; when either is missing, nothing is
  // reported here.
  if (main != nullptr && f.main_from_entry() && *f.main_from_entry() != main->start) {
    problems.push_back("the entry code hands " + hex(*f.main_from_entry()) + " to the C library, but main is at " +
                       hex(main->start));
  }
  const std::string& routine = c_library_start_routine();
  std::string confirmed;
  const auto& call = f.file().entry_call;
  if (!call) {
    problems.push_back("the entry code makes no call that never returns: it hands main to nothing");
  } else {
    // The most exact description available wins: the target address, else the slot the call goes
    // through, else just "code".
    std::string reached = call->target ? hex(*call->target) : call->slot ? "the slot " + hex(*call->slot) : "code";
    if (call->names.empty()) {
      // The same lack of a name weighs differently by linking: in a dynamic file it is a problem,
      // in a static one it is only mentioned in the text of a pass. The text is set in both cases,
      // which does no harm because the callers drop it once there is a problem.
      if (f.file().linking == Linking::dynamic_linked)
        problems.push_back("the entry code's call at " + hex(call->at) + " reaches " + reached +
                           ", which no relocation names");
      confirmed = "the entry code's call at " + hex(call->at) + " reaches " + reached + ", which nothing names";
    } else if (std::find(call->names.begin(), call->names.end(), routine) == call->names.end()) {
      problems.push_back("the entry code's call at " + hex(call->at) + " reaches " + join(call->names, " or ") + " (" +
                         call->named_by + "), not " + routine);
    } else {
      confirmed = "the entry code hands main to " + routine;
    }
  }
  for (const auto& e : f.file().start_up) {
    // A size of one asks about the target address alone. A target at a function's first byte is
    // reported by that function's label, one further inside as pointing into whatever judged bytes
    // it hits, with the address.
    std::string touched = judged_bytes_touched(f, e.target, 1);
    if (touched.empty()) continue;
    const Function* fn = f.function_starting_at(e.target);
    problems.push_back(e.what + (fn != nullptr ? " points at " + fn->label()
                                               : " points into " + touched + " at " + hex(e.target)));
  }
  for (auto& fault : loader_faults(f, FaultPart::start_up)) problems.push_back(std::move(fault));
  // The closing words hold only when the loop above added no problem. Callers must therefore look
  // at the problem list before they print this string, as kept_symbols and stripped_symbols both
  // do.
  return confirmed + (confirmed.empty() ? "" : ", ") + "no start-up or exit entry in the program";
}

// Collects every problem before deciding, so that one failing line shows them all. check_start_up
// adds to the same list and also returns text for the pass, so it has to run before the list is
// tested.
CheckResult kept_symbols(const Facts& f) {
  std::vector<std::string> problems;
  if (!f.file().has_symbol_table)
    problems.push_back(std::string("the file has no symbol table (") + kSymbolTableSection + "), expected its symbols kept");
  if (active_text(f) == nullptr) problems.push_back(std::string(kCodeSection) + " is not the active code section");
  std::string start_up = check_start_up(f, problems);
  // Gathers all symbols of the name instead of stopping at the first, because a duplicate is as
  // wrong as an absence: none gives "listed 0 times", two give "listed 2 times".
  auto listed = [&](const std::string& name) {
    std::vector<const ProgramSymbol*> found;
    for (const auto& s : f.program_symbols())
      if (s.symbol.name == name) found.push_back(&s);
    return found;
  };
  auto shown = [](const ProgramSymbol& s) {
    return s.symbol.name + " is " + to_string(s.symbol.binding) + " " + to_string(s.symbol.type) + " in " + s.section +
           " of " + std::to_string(s.symbol.size) + " bytes";
  };
  auto expected = variant_functions(f.reduced());
  for (SampleFunction fn : expected) {
    const std::string& name = name_of(fn);
    auto found = listed(name);
    // Skipping to the next function here is what makes reading found[0] below valid, since the
    // list may be empty.
    if (found.size() != 1) {
      problems.push_back(name + " listed " + std::to_string(found.size()) + " times");
      continue;
    }
    const ElfSymbol& s = found[0]->symbol;
    if (s.type != SymbolType::function || s.binding != SymbolBinding::global || found[0]->section != kCodeSection ||
        s.size == 0) {
      problems.push_back(shown(*found[0]));
    }
  }
  auto numbers = listed(kNumberSymbol);
  // The count is tested first, so the reference to numbers[0] in the next branch is bound only
  // when there is exactly one symbol.
  if (numbers.size() != 1) {
    problems.push_back("number listed " + std::to_string(numbers.size()) + " times");
  } else if (const ElfSymbol& n = numbers[0]->symbol;
             n.type != SymbolType::object || n.binding != SymbolBinding::global || n.size != kNumberSize ||
             numbers[0]->section != kCodeSection) {
    problems.push_back(shown(*numbers[0]));
  }
  std::vector<std::string> sources;
  for (const auto& s : f.file().file_symbols) {
    if (is_program_source_symbol(s)) sources.push_back(s);
  }
  // The lists are compared element by element, so a source that is missing, repeated, extra or out
  // of order fails the property.
  if (sources != program_sources()) problems.push_back("file symbols of the program: " + join(sources, " "));
  for (const auto& p : f.structure_problems()) problems.push_back(p.text);
  if (!problems.empty()) return fail(join(problems, "; "));
  const std::string code = kCodeSection;
  return pass(std::to_string(expected.size()) + " functions global in " + code + " under their names, number a " +
              std::to_string(kNumberSize) + "-byte global object in " + code + ", file symbols " + join(sources, " ") + "; " +
              start_up);
}

// The reverse of kept_symbols: it looks for traces of names in the symbol tables, the file's
// bytes, the sections a debugger reads and the dynamic symbols, and each trace found is a problem.
CheckResult stripped_symbols(const Facts& f) {
  std::vector<std::string> problems;
  if (f.file().has_symbol_table) problems.push_back("the file has a symbol table (" + join(f.file().symbol_tables) + ")");
  if (!f.names_in_bytes().empty()) problems.push_back("program names in the file: " + join(f.names_in_bytes()));
  // Compressed or kept apart, the names there are not in the file's bytes.
  if (!f.file().debug_sections.empty())
    problems.push_back("sections a debugger reads names from: " + join(f.file().debug_sections));
  // Its dynamic symbol table may hold the C library imports, nothing it defines.
  if (!f.file().dynamic_exports.empty()) problems.push_back("dynamic symbols defined: " + join(f.file().dynamic_exports));
  std::string start_up = check_start_up(f, problems);
  for (const auto& p : f.structure_problems()) problems.push_back(p.text);
  if (!problems.empty()) return fail(join(problems, "; "));
  // Asked after the problem list, so that a concrete trace or start-up fault is reported in
  // preference to the broader finding that the functions could not be named.
  if (!f.named()) return names_unknown(f);
  return pass("stripped, no program name anywhere in the file; functions named by the " +
              std::string(to_string(f.located_by())) + "; " + start_up);
}

}  // namespace

// Judges the file by itself first (class, machine, byte order), then asks whether any deliverable
// has this processor and variant, and only then compares it with the expected identity. A file
// without an expected identity can still pass, once the first two stages hold.
CheckResult check_processor(const Facts& f) {
  const Arch arch = f.file().arch;
  std::string what = "ELF" + std::to_string(f.file().elf_class) + ", machine " + std::to_string(elf_machine_number(arch));
  // Class and machine have to agree. A 32-bit file for the x86-64 machine matches neither pair,
  // keeps the raw numbers in its text and fails.
  bool i386 = f.file().elf_class == 32 && arch == Arch::i386;
  bool x86_64 = f.file().elf_class == 64 && arch == Arch::x86_64;
  if (i386) what = "32-bit ELF for i386";
  if (x86_64) what = "64-bit ELF for x86-64";
  if (!i386 && !x86_64) return fail(what + ": neither 32-bit i386 nor 64-bit x86-64");
  if (!f.file().little_endian) return fail(what + ", big-endian");
  // Only the processors and variants of the deliverables are delivered.
  if (!implied_by(f.file().arch, f.reduced()).any) {
    return fail(what + ", " + variant(f) + ": no deliverable is the " + variant(f) + " for " + to_string(f.file().arch));
  }
  if (!f.expected()) return pass(what + ", " + variant(f) + "; not a deliverable name: checked as what it is");
  std::vector<std::string> problems;
  // Processor and variant are compared separately, so a file that is wrong in both gets both named
  // in its line.
  if (f.file().arch != f.expected()->arch) problems.push_back(expected_for(f, to_string(f.expected()->arch)));
  if (f.reduced() != f.expected()->reduced) {
    problems.push_back(expected_for(f, f.expected()->reduced ? "the reduced variant" : "the full variant"));
  }
  if (!problems.empty()) return fail(what + ", " + variant(f) + "; " + join(problems, "; "));
  return pass(what + ", " + variant(f) + ", as " + f.expected()->name + " (" + to_string(f.expected_by()) + ")");
}

// .comment names the one compiler that made the program's code (the start-up
// objects and a static C library add GCC's lines to a clang build's). The
// settings the tool's build recorded describe only files of its own family;
// a file of the other family is read as what it is.
CheckResult check_compiler(const Facts& f) {
  const BuildCompiler& built = build_compiler();
  const ToolEvidence& compiler = f.file().toolchain.compiler;
  auto found = program_compiler(compiler);
  if (!found) return fail("neither GCC nor clang named (" + compiler.read_from + ")");
  std::string named = to_string(found->family) + " " + join(found->versions, ", ") + " in " + compiler.read_from;
  // Only clang is held to a single version. Several GCC versions pass, because objects linked in
  // from elsewhere can add GCC lines of their own.
  if (found->family == CompilerFamily::clang && found->versions.size() > 1)
    return fail(named + ": more than one clang compiled the program");
  if (found->family != built.family) return pass(named + "; not the family whose settings the build recorded");
  // The recorded version is printed beside the versions found and not compared with them; only the
  // family decides which of the two passing texts is used.
  return pass(named + "; the build recorded " + to_string(built.family) + " " + built.version + "'s settings");
}

CheckResult check_fixed_base(const Facts& f) {
  // Stays empty when the file has no LOAD segment. An empty optional is unequal to any address, so
  // the comparison with the base below then fails the file without reading a missing value.
  std::optional<uint64_t> lowest;
  for (const auto& s : f.file().segments) {
    // Takes the lowest address over all LOAD segments, so the result does not depend on their
    // order in the program header table.
    if (s.type == SegmentType::load && (!lowest || s.vaddr < *lowest)) lowest = s.vaddr;
  }
  const FileType file_type = f.file().type;
  std::string type = file_type == FileType::executable             ? "ET_EXEC"
                     : file_type == FileType::position_independent ? "ET_DYN (position-independent)"
                                                                   : "type " + std::to_string(f.file().type_number);
  std::string found = type + ", first LOAD segment at " + (lowest ? hex(*lowest) : "none");
  uint64_t base = conventional_base(f.file().arch);
  if (file_type != FileType::executable || lowest != base) return fail(found + ", expected ET_EXEC at " + hex(base));
  return pass(found);
}

CheckResult check_linking(const Facts& f) {
  // Looked up separately from the linking kind because the two can disagree: a file classed as
  // static may still carry a dynamic segment, and that is reported as inconsistent.
  bool has_dynamic = std::any_of(f.file().segments.begin(), f.file().segments.end(),
                                 [](const SegmentInfo& s) { return s.type == SegmentType::dynamic; });
  std::string found;
  bool consistent = false;
  if (f.file().linking == Linking::static_linked) {
    found = has_dynamic ? "no interpreter, but a dynamic section" : "static: no interpreter, nothing needed";
    consistent = !has_dynamic;
  } else {
    found = "dynamic: interpreter " + f.file().interpreter.value_or("none") + ", needs " +
            (f.file().needed.empty() ? std::string("nothing") : join(f.file().needed));
    // The interpreter and the needed libraries must both match what is expected for the platform;
    // one library too many is enough to fail.
    consistent = f.file().interpreter == platform_interpreter(f.file().arch) && f.file().needed == needed_libraries();
  }
  // The order of the tests matters for the message: loader faults come first, then a linking that
  // contradicts itself, and only a consistent file is compared with what its identity or its
  // processor and variant call for.
  std::vector<std::string> faults = loader_faults(f, FaultPart::linking);
  if (!faults.empty()) return fail(found + "; " + join(faults, "; "));
  if (!consistent) return fail(found);
  if (f.expected()) {
    if (f.file().linking != f.expected()->linking) return fail(found + "; " + expected_for(f, to_string(f.expected()->linking)));
    return pass(found);
  }
  // Without a deliverable's name: how the deliverables of its processor and
  // variant are linked.
  ImpliedIdentity implied = implied_by(f.file().arch, f.reduced());
  const auto& ways = implied.linkings;
  // When no deliverable has this processor and variant there is nothing to compare with, so the
  // linking passes here; check_processor is the check that fails such a file.
  if (implied.any && std::find(ways.begin(), ways.end(), f.file().linking) == ways.end()) {
    return fail(found + "; the " + variant(f) + " on " + to_string(f.file().arch) + " is delivered linked " +
                (ways.front() == Linking::static_linked ? "statically" : "dynamically"));
  }
  return pass(found);
}

CheckResult check_imports(const Facts& f) {
  const std::vector<std::string>& expected = dynamic_imports();
  const std::string& oldest = oldest_c_library_version();
  std::string found = "imports " + join(f.file().imports);
  if (!f.file().weak_imports.empty()) found += "; weak " + join(f.file().weak_imports);
  // True for an empty list too: the one weak import is allowed but not required.
  bool weak_ok = std::all_of(f.file().weak_imports.begin(), f.file().weak_imports.end(),
                             [](const std::string& s) { return s == allowed_weak_import(); });
  std::optional<std::string> highest;
  std::vector<std::string> too_new;
  for (const auto& v : f.file().needed_versions) {
    auto release = glibc_release(v.version);
    // A version that does not parse as a release counts as too new, so an unfamiliar one fails
    // instead of slipping through. The comparison is strict, so a version equal to the limit is
    // accepted. The limit itself must parse, because its release is read without a test.
    if (!release || *release > *glibc_release(oldest)) too_new.push_back(v.version);
    // Only versions that parsed are stored as the highest, which is why the release of the stored
    // one can be read directly on later rounds.
    if (release && (!highest || *release > *glibc_release(*highest))) highest = v.version;
  }
  found += "; highest version needed " + highest.value_or("none");
  std::vector<std::string> problems;
  // A missing import, an extra one and a weak import that is not allowed all share this message;
  // the text in front of it lists what the file really has.
  if (f.file().imports != expected || !weak_ok) problems.push_back("expected exactly " + join(expected));
  if (!too_new.empty()) problems.push_back("needs " + join(too_new) + ", later than " + oldest);
  for (auto& fault : loader_faults(f, FaultPart::imports)) problems.push_back(std::move(fault));
  if (!problems.empty()) return fail(found + "; " + join(problems, "; "));
  return pass(found);
}

CheckResult check_symbols(const Facts& f) {
  // Without a deliverable's name: as the deliverables of its processor and
  // variant are.
  bool stripped = f.expected() ? f.expected()->stripped : implied_by(f.file().arch, f.reduced()).stripped;
  return stripped ? stripped_symbols(f) : kept_symbols(f);
}

CheckResult check_no_debug(const Facts& f) {
  std::vector<std::string> problems;
  if (!f.file().debug_sections.empty()) problems.push_back("debugging sections " + join(f.file().debug_sections));
  std::vector<std::string> renamed;
  // A symbol table under the usual name is no problem here, since check_symbols decides whether
  // the file may have one.
  for (const auto& name : f.file().symbol_tables)
    if (name != kSymbolTableSection) renamed.push_back(name);
  if (!renamed.empty()) problems.push_back("a symbol table under another name: " + join(renamed));
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass("no debugging sections");
}

CheckResult check_call_frames(const Facts& f) {
  // Without names the functions were found from these very entries.
  if (!f.named()) return names_unknown(f);
  // The two processors have opposite rules: on i386 no entry may touch the program's code, while
  // on x86-64 each function needs an entry with exactly its own bounds.
  if (f.file().arch == Arch::i386) {
    if (!f.frame_entries().empty()) {
      std::vector<std::string> where;
      for (const auto& e : f.frame_entries()) where.push_back(hex(e.start) + "-" + hex(e.end));
      return fail(std::to_string(f.frame_entries().size()) + " call-frame entries touch the program's code: " +
                  join(where));
    }
    return pass("no call-frame entry for any program function");
  }
  std::vector<std::string> problems;
  for (const auto& fn : f.functions()) {
    std::string name = fn.label();
    if (!fn.fde) {
      // A missing entry is handled first, so the bounds are read only when there is one.
      problems.push_back(name + " has no entry");
    } else if (fn.fde->start != fn.start || fn.fde->end != fn.end) {
      problems.push_back(name + " " + hex(fn.start) + "-" + hex(fn.end) + " has entry " + hex(fn.fde->start) + "-" +
                         hex(fn.fde->end));
    }
  }
  // The loop above sees just the one entry attached to each function. The count catches the
  // surplus: five functions with exact entries but six entries touching the code pass the loop and
  // fail here.
  if (f.frame_entries().size() != f.functions().size()) {
    problems.push_back(std::to_string(f.frame_entries().size()) + " entries touch the program's code, for " +
                       std::to_string(f.functions().size()) + " functions");
  }
  if (f.number()) {
    for (const auto& e : f.frame_entries()) {
      // Both ranges exclude their end, so an entry that stops exactly where number begins does not
      // cover it.
      if (e.start < f.number()->address + f.number()->size && f.number()->address < e.end) {
        problems.push_back("entry " + hex(e.start) + "-" + hex(e.end) + " covers number");
      }
    }
  }
  if (!problems.empty()) return fail(join(problems, "; "));
  return pass(std::to_string(f.functions().size()) + " entries, one per function covering exactly its code" +
              (f.number() ? ", none covering number" : ""));
}

}  // namespace groundtruth
