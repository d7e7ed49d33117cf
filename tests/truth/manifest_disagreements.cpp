/*
 * Checks a manifest against an independent reading of the same file and returns one sentence for
 * each mismatch. A single Findings object passes through a series of check functions, which append
 * to it and otherwise share no state. Most checks record a mismatch and go on, and stop early only
 * when later steps would have nothing to work on. The function tables at the top say which
 * functions each variant must have and which source file each belongs to. The transfer check also
 * takes from them which calls count as calls that do not return.
 */
#include "manifest_disagreements.h"

#include <elf.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

namespace sample_test {

namespace {

using nlohmann::json;

// Collects disagreements; every check says what was claimed and what the file shows.
class Findings {
 public:
  // Both sides are compared as C++ values and turned into JSON only for the message. Callers
  // therefore convert to matching types first, such as unsigned(STT_FUNC) or std::string(...).
  template <typename A, typename B>
  void expect_equal(const std::string& what, const A& claimed, const B& shown) {
    if (claimed == shown) return;
    std::ostringstream s;
    s << what << ": manifest says " << json(claimed).dump() << ", file shows " << json(shown).dump();
    list_.push_back(s.str());
  }
  void fail(const std::string& what) { list_.push_back(what); }
  // Moves the list out, so it is meant to be called once, after the last check.
  std::vector<std::string> take() { return std::move(list_); }

 private:
  std::vector<std::string> list_;
};

// Function names and sources the manifest must list. The source is more than a label:
// check_transfers classes calls to functions from nonret.cpp as noreturn-call.
const std::vector<ProgramFunction> kFull = {
    {"main", "test.cpp"},
    {"SwitchStatement", "indirect.cpp"},
    {"VariableNumberArgs", "indirect.cpp"},
    {"NonReturnCall1", "nonret.cpp"},
    {"NonReturnCall2", "nonret.cpp"},
    {"NonReturnCallTestHard", "nonret.cpp"},
    {"NonReturnCallTestEasy", "nonret.cpp"},
    {"TailCallHardCallee", "tailcalls.cpp"},
    {"TailCallHardCaller", "tailcalls.cpp"},
    {"TailCallee", "tailcalls.cpp"},
    {"TailCaller", "tailcalls.cpp"},
    {"DataInText", "data.cpp"},
};

// Built from kFull during static initialization. It must stay below kFull in this file, since
// objects in one file are initialized in order of definition.
const std::vector<ProgramFunction> kReduced = [] {
  std::vector<ProgramFunction> out;
  for (const auto& f : kFull) {
    std::string name = f.name;
    if (name != "VariableNumberArgs" && name != "TailCallHardCallee" && name != "TailCallHardCaller")
      out.push_back(f);
  }
  return out;
}();

// Goes by the machine field, not the ELF class; any machine other than EM_X86_64 is handled as
// i386. check_header compares the class separately.
bool is_x86_64(const FileView& file) { return file.machine == EM_X86_64; }

// The caller must make sure that at + size stays within bytes and that size is at most 8. The
// bytes 34 12 00 00 give 0x1234. The cast to unsigned char keeps a byte such as 0xff from being
// sign-extended over the higher bytes.
uint64_t read_little_endian(const std::string& bytes, size_t at, size_t size) {
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= uint64_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// Returns nullptr for an unknown name; otherwise the pointer leads into file.symbols and lasts as
// long as that map entry.
const SymbolEntry* symbol(const FileView& file, const std::string& name) {
  auto it = file.symbols.find(name);
  return it == file.symbols.end() ? nullptr : &it->second;
}

// Missing members default to an empty string, so they show up as ordinary mismatches instead of
// ending the whole comparison with an exception.
void check_header(const json& m, const FileView& file, Findings& f) {
  f.expect_equal("deliverable", m.value("deliverable", ""), std::filesystem::path(file.path).filename().string());
  f.expect_equal("sha256", m.value("sha256", ""), file.sha256);
  f.expect_equal("arch", m.value("arch", ""), std::string(is_x86_64(file) ? "x86-64" : "i386"));
  // Compares two facts of the file with each other; the manifest has no part in it.
  f.expect_equal("ELF class for arch", file.elf_class, unsigned(is_x86_64(file) ? ELFCLASS64 : ELFCLASS32));
  f.expect_equal("linking", m.value("linking", ""), std::string(file.has_interpreter ? "dynamic" : "static"));
  f.expect_equal("symbols", m.value("symbols", ""), std::string(file.has_symbol_table ? "kept" : "stripped"));
  // The reduced variant is the one without VariableNumberArgs.
  f.expect_equal("variant", m.value("variant", ""),
                 std::string(symbol(file, "VariableNumberArgs") ? "full" : "reduced"));
}

void check_functions(const json& m, const FileView& file, Findings& f) {
  const json& functions = m.at("functions");
  // The expected list follows the variant the manifest claims. A false claim is reported by
  // check_header, which derives the variant from the symbols.
  const auto& expected = program_functions(m.value("variant", "") == "reduced");
  std::set<std::string> expected_names, listed_names;
  for (const auto& e : expected) expected_names.insert(e.name);
  uint64_t previous = 0;
  for (const json& fn : functions) {
    std::string name = fn.value("name", "");
    listed_names.insert(name);
    auto known = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return name == e.name; });
    if (known != expected.end()) f.expect_equal(name + " source", fn.value("source", ""), std::string(known->source));
    uint64_t start = fn.value("start", uint64_t(0)), end = fn.value("end", uint64_t(0));
    if (start < previous) f.fail(name + ": functions are not in address order");
    previous = start;

    // `end` is one past the function's last instruction: exactly st_value + st_size,
    // since the compiler's size covers the code and not the fill after it.
    const SymbolEntry* sym = symbol(file, name);
    if (!sym) {
      f.fail(name + ": no such symbol in " + file.symbol_path);
      continue;
    }
    f.expect_equal(name + " symbol type", sym->type, unsigned(STT_FUNC));
    f.expect_equal(name + " symbol binding", sym->bind, unsigned(STB_GLOBAL));
    f.expect_equal(name + " start", start, sym->value);
    f.expect_equal(name + " end", end, sym->value + sym->size);

    // An entry is matched by its start alone, so that one with a different end is reported as a
    // mismatch rather than as absent.
    auto fde = std::find_if(file.fdes.begin(), file.fdes.end(), [&](const PcRange& r) { return r.start == start; });
    if (is_x86_64(file)) {
      if (fde == file.fdes.end()) {
        f.fail(name + ": no call-frame entry starts at " + hex(start));
        continue;
      }
      f.expect_equal(name + " fde", fn.at("fde"), json({{"start", fde->start}, {"end", fde->end}}));
    } else {
      // On i386 the member must still be present, with the value null, because at() throws when it
      // is absent.
      f.expect_equal(name + " fde", fn.at("fde"), json(nullptr));
      // Half-open ranges overlap when each starts before the other ends. An entry that starts
      // exactly at the function's end does not count.
      for (const auto& r : file.fdes)
        if (r.start < end && start < r.end) f.fail(name + ": a call-frame entry covers it at " + hex(r.start));
    }
  }
  f.expect_equal("function names", listed_names, expected_names);
  // The set of names hides duplicates, so a function listed twice is caught only by this count.
  f.expect_equal("function count", functions.size(), expected.size());
}

void check_number(const json& m, const FileView& file, Findings& f) {
  const json& number = m.at("number");
  if (!number.is_object()) return f.fail("number: missing");
  uint64_t address = number.value("address", uint64_t(0)), size = number.value("size", uint64_t(0));
  if (const SymbolEntry* sym = symbol(file, "number")) {
    f.expect_equal("number symbol type", sym->type, unsigned(STT_OBJECT));
    f.expect_equal("number address", address, sym->value);
    f.expect_equal("number size", size, sym->size);
  } else {
    f.fail("number: no such symbol in " + file.symbol_path);
  }
  std::string section;
  auto bytes = bytes_at(file, address, size, &section);
  if (!bytes) return f.fail("number: " + hex(address) + " +" + std::to_string(size) + " is not in the file");
  f.expect_equal("number section", section, std::string(".text"));
  std::vector<int32_t> values;
  // Reads whole 4-byte values and leaves out a shorter tail: 10 bytes give two values. The bytes
  // ff ff ff ff become -1.
  for (size_t at = 0; at + 4 <= bytes->size(); at += 4)
    values.push_back(static_cast<int32_t>(read_little_endian(*bytes, at, 4)));
  f.expect_equal("number values", number.at("values").get<std::vector<int32_t>>(), values);
}

void check_jump_tables(const json& m, const FileView& file, Findings& f) {
  const json& tables = m.at("jump_tables");
  if (tables.size() != 1) return f.fail("jump_tables: expected one, manifest has " + std::to_string(tables.size()));
  const json& t = tables[0];
  std::string function = t.value("function", "");
  f.expect_equal("jump table function", function, std::string("SwitchStatement"));
  const SymbolEntry* sym = symbol(file, function);
  if (!sym) return f.fail("jump table: no symbol " + function);
  uint64_t address = t.value("address", uint64_t(0)), dispatch = t.value("dispatch", uint64_t(0));
  unsigned entry_size = t.value("entry_size", 0u);
  auto targets = t.at("targets").get<std::vector<uint64_t>>();
  f.expect_equal("jump table targets count", targets.size(), size_t(20));
  // Stops before the size is used to read entries; read_little_endian can hold at most 8 bytes in
  // its result.
  if (entry_size != 4 && entry_size != 8) return f.fail("jump table entry_size " + std::to_string(entry_size));

  std::string section;
  // With 20 targets the table takes 80 bytes at entry size 4, or 160 at entry size 8.
  auto bytes = bytes_at(file, address, uint64_t(entry_size) * targets.size(), &section);
  if (!bytes) {
    f.fail("jump table: " + hex(address) + " is not in the file");
  } else {
    f.expect_equal("jump table section", section, std::string(".rodata"));
    std::vector<uint64_t> read_back;
    for (size_t i = 0; i < targets.size(); ++i)
      read_back.push_back(read_little_endian(*bytes, i * entry_size, entry_size));
    f.expect_equal("jump table targets", targets, read_back);
  }
  for (uint64_t target : targets)
    if (target < sym->value || target >= sym->value + sym->size)
      f.fail("jump table target " + hex(target) + " lies outside " + function);

  // The dispatch is an indirect jump through the table, scaled by its entry size.
  auto insns = disassemble(file, dispatch, dispatch + 16);  // the longest x86 instruction is 15 bytes
  // Only the first decoded instruction matters; the rest of the 16-byte window may hold anything.
  if (insns.empty() || insns[0].at != dispatch)
    return f.fail("jump table dispatch: no instruction at " + hex(dispatch));
  // For a table at 0x402010 with 8-byte entries on x86-64, an operand such as "*0x402010(,%rax,8)"
  // passes: the prefix fixes the address and register width, the suffix the scale. Which index
  // register is used stays open.
  std::string expected_operand = "*" + hex(address) + "(,%" + (is_x86_64(file) ? "r" : "e");
  if (insns[0].mnemonic != "jmp" || !insns[0].operands.starts_with(expected_operand) ||
      !insns[0].operands.ends_with("," + std::to_string(entry_size) + ")"))
    f.fail("jump table dispatch at " + hex(dispatch) + " is `" + insns[0].mnemonic + " " + insns[0].operands +
           "`, not an indirect jump through " + hex(address));
  if (dispatch < sym->value || dispatch >= sym->value + sym->size)
    f.fail("jump table dispatch " + hex(dispatch) + " lies outside " + function);
}

// Every direct call or jump from a program function to the start of another,
// or a call of exit, decoded from each function's own code.
void check_transfers(const json& m, const FileView& file, Findings& f) {
  const auto& program = program_functions(m.value("variant", "") == "reduced");
  std::set<std::string> names, nonret;
  for (const auto& p : program) {
    names.insert(p.name);
    if (std::string(p.source) == "nonret.cpp") nonret.insert(p.name);
  }
  using Row = std::tuple<uint64_t, std::string, std::string, std::string>;
  std::vector<Row> decoded, claimed;
  for (const auto& p : program) {
    const SymbolEntry* sym = symbol(file, p.name);
    if (!sym) continue;
    for (const auto& insn : disassemble(file, sym->value, sym->value + sym->size)) {
      // Indirect transfers have no target and are skipped, as are conditional jumps.
      if (!insn.target || (insn.mnemonic != "call" && insn.mnemonic != "jmp")) continue;
      const std::string& to = insn.target_label;
      bool is_exit = to == "exit" || to == "exit@plt";
      if (insn.mnemonic == "call" && is_exit) {
        // Labels with an offset, such as "main+0x12", match no name, so only transfers to a
        // function's start count. A jump to the function's own start is left out, while a call to
        // itself is kept.
        decoded.emplace_back(insn.at, p.name, "exit", "exit-call");
      } else if (names.contains(to) && !(insn.mnemonic == "jmp" && to == p.name)) {
        // The jump test comes first, so a jump to a nonret.cpp function is a tail-jump, not a
        // noreturn-call.
        const char* kind = insn.mnemonic == "jmp" ? "tail-jump" : nonret.contains(to) ? "noreturn-call" : "call";
        decoded.emplace_back(insn.at, p.name, to, kind);
      }
    }
  }
  uint64_t previous = 0;
  for (const json& t : m.at("transfers")) {
    uint64_t at = t.value("at", uint64_t(0));
    // Order has to be checked here, because the sort below erases it.
    if (at < previous) f.fail("transfers are not in address order at " + hex(at));
    previous = at;
    claimed.emplace_back(at, t.value("from", ""), t.value("to", ""), t.value("kind", ""));
  }
  std::sort(decoded.begin(), decoded.end());
  std::sort(claimed.begin(), claimed.end());
  if (claimed == decoded) return;
  std::vector<Row> extra, missing;
  // set_difference needs both lists sorted. A row with one wrong field appears in both results:
  // the claimed form as not in the code, the decoded form as missing.
  std::set_difference(claimed.begin(), claimed.end(), decoded.begin(), decoded.end(), std::back_inserter(extra));
  std::set_difference(decoded.begin(), decoded.end(), claimed.begin(), claimed.end(), std::back_inserter(missing));
  for (const auto& [at, from, to, kind] : extra)
    f.fail("transfer " + hex(at) + " " + from + " -> " + to + " (" + kind + ") is not in the code");
  for (const auto& [at, from, to, kind] : missing)
    f.fail("transfer " + hex(at) + " " + from + " -> " + to + " (" + kind + ") is missing from the manifest");
}

void check_imports(const json& m, const FileView& file, Findings& f) {
  std::vector<std::string> undefined = file.undefined_dynamic;
  std::sort(undefined.begin(), undefined.end());
  if (!file.has_interpreter) {
    if (m.contains("imports")) f.fail("imports: listed for a static file");
    f.expect_equal("undefined dynamic symbols of a static file", undefined, std::vector<std::string>{});
    return;
  }
  if (!m.contains("imports")) return f.fail("imports: missing");
  // Only the file's symbols are sorted, so the manifest must list its imports in sorted order to
  // match.
  f.expect_equal("imports", m.at("imports").get<std::vector<std::string>>(), undefined);
}

void check_toolchain(const json& m, const FileView& file, Findings& f) {
  const json& tc = m.at("toolchain");
  for (const std::string tool : {"compiler", "assembler_linker", "c_library"}) {
    const json& entry = tc.at(tool);
    if (!entry.contains("read_from") || entry.at("read_from").get<std::string>().empty())
      f.fail("toolchain " + tool + ": does not say where it was read");
    // A dynamic file's C library entry lists needed versions, compared below.
    if (tool == "c_library" && file.has_interpreter) continue;
    // Each recorded text must occur literally somewhere in the file's bytes.
    for (const auto& text : entry.value("recorded", std::vector<std::string>{}))
      if (file.raw.find(text) == std::string::npos) f.fail("toolchain " + tool + ": '" + text + "' is not in the file");
  }
  // Compiler strings must match .comment in order too, whereas the needed versions below are
  // sorted on both sides and may come in any order.
  f.expect_equal("toolchain compiler", tc.at("compiler").value("recorded", std::vector<std::string>{}), file.comment);
  if (file.has_interpreter) {
    auto claimed = tc.at("c_library").value("recorded", std::vector<std::string>{});
    auto shown = file.needed_versions;
    std::sort(claimed.begin(), claimed.end());
    std::sort(shown.begin(), shown.end());
    f.expect_equal("toolchain c_library", claimed, shown);
  }
}

}  // namespace

const std::vector<ProgramFunction>& program_functions(bool reduced) { return reduced ? kReduced : kFull; }

// An empty result means no check found a mismatch. A JSON exception, such as a missing member or a
// wrong type, skips the remaining checks but keeps the findings made so far. Other exceptions pass
// on to the caller.
std::vector<std::string> manifest_disagreements(const json& manifest, const FileView& file) {
  Findings f;
  try {
    check_header(manifest, file, f);
    check_functions(manifest, file, f);
    check_number(manifest, file, f);
    check_jump_tables(manifest, file, f);
    check_transfers(manifest, file, f);
    check_imports(manifest, file, f);
    check_toolchain(manifest, file, f);
  } catch (const json::exception& e) {
    f.fail(std::string("manifest has the wrong shape: ") + e.what());
  }
  return f.take();
}

}  // namespace sample_test
