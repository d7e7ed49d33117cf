// The manifest's code-level fields (instructions, blocks, fill, data in code,
// the switch's bound check, library calls, non-returning functions) against
// objdump's decode and libelf's symbols of the same file; and `score` on the
// manifest's own lists, perfect, and on each list damaged once, below 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "deliverables.h"
#include "file_view.h"
#include "manifest_lists.h"
#include "manifest_disagreements.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "test_name.h"

namespace sample_test {
namespace {

using nlohmann::json;

// Each test runs in a process of its own: it reads only what it uses, the
// manifest and libelf's view always, objdump's decode when it asks for it.
struct CodeReading {
  json manifest;
  ElfView view;
};

bool is_reduced_variant(const ElfView& view) { return !view.symbols.contains("VariableNumberArgs"); }

const CodeReading& code_reading(const Deliverable& d) {
  static std::map<std::string, CodeReading> cache;
  auto it = cache.find(d.name);
  if (it != cache.end()) return it->second;
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("describe failed for " + d.name);
  return cache.emplace(d.name, CodeReading{json::parse(r.out), read_elf_view(d.path, d.twin)}).first->second;
}

// objdump's decode of each program function, by function start.
using FunctionCode = std::map<uint64_t, std::vector<Instruction>>;
const FunctionCode& function_code(const Deliverable& d) {
  static std::map<std::string, FunctionCode> cache;
  auto it = cache.find(d.name);
  if (it != cache.end()) return it->second;
  const ElfView& view = code_reading(d).view;
  FunctionCode code;
  for (const auto& p : program_functions(is_reduced_variant(view))) {
    const SymbolEntry& s = view.symbols.at(p.name);
    code[s.value] = disassemble(view, s.value, s.value + s.size);
  }
  return cache.emplace(d.name, std::move(code)).first->second;
}

class CodeFields : public testing::TestWithParam<Deliverable> {
 protected:
  const CodeReading& r() { return code_reading(GetParam()); }
  const FunctionCode& objdump_code() { return function_code(GetParam()); }
  const SymbolEntry& symbol(const std::string& name) { return r().view.symbols.at(name); }
  std::vector<ProgramFunction> functions() { return program_functions(is_reduced_variant(r().view)); }
};

TEST_P(CodeFields, InstructionsAreObjdumpsDecodeOfEachFunction) {
  std::vector<uint64_t> expected, listed;
  for (const auto& [start, code] : objdump_code())
    for (const auto& in : code) expected.push_back(in.at);
  for (const auto& in : r().manifest.at("instructions")) {
    listed.push_back(in.at("at"));
    // Each instruction ends where the next begins, or at its function's end.
  }
  EXPECT_EQ(listed, expected);
  const json& all = r().manifest.at("instructions");
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    uint64_t end = all[i].at("at").get<uint64_t>() + all[i].at("size").get<uint64_t>();
    uint64_t next = all[i + 1].at("at");
    bool ends_function = false;
    for (const auto& p : functions())
      ends_function |= end == symbol(p.name).value + symbol(p.name).size;
    EXPECT_TRUE(end == next || ends_function) << "instruction at " << hex(all[i].at("at")) << " ends at " << hex(end);
  }
}

TEST_P(CodeFields, BlocksTileEachFunctionAndStartAtEveryTarget) {
  const json& blocks = r().manifest.at("blocks");
  std::map<std::string, std::vector<std::pair<uint64_t, uint64_t>>> by_function;
  std::set<uint64_t> starts;
  for (const auto& b : blocks) {
    by_function[b.at("function")].emplace_back(b.at("start"), b.at("end"));
    starts.insert(b.at("start").get<uint64_t>());
  }
  for (const auto& p : functions()) {
    SCOPED_TRACE(p.name);
    const SymbolEntry& s = symbol(p.name);
    auto& pieces = by_function[p.name];
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.front().first, s.value);
    EXPECT_EQ(pieces.back().second, s.value + s.size);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i].second, pieces[i + 1].first);
    // Every branch target inside the function, as objdump reads it, starts a block.
    std::set<uint64_t> instruction_starts;
    for (const auto& in : objdump_code().at(s.value)) instruction_starts.insert(in.at);
    for (const auto& in : objdump_code().at(s.value)) {
      bool branch = in.mnemonic.starts_with("j");
      if (branch && in.target && *in.target >= s.value && *in.target < s.value + s.size)
        EXPECT_TRUE(starts.contains(*in.target)) << in.mnemonic << " at " << hex(in.at) << " to " << hex(*in.target);
      // A block boundary falls on an instruction boundary.
    }
    for (const auto& [start, end] : pieces) EXPECT_TRUE(instruction_starts.contains(start)) << hex(start);
  }
  // Every table target starts a block and is a switch-case successor of the dispatch's block.
  for (const auto& t : r().manifest.at("jump_tables")) {
    std::set<uint64_t> cases;
    for (const auto& b : blocks)
      if (b.at("end").get<uint64_t>() > t.at("dispatch").get<uint64_t>() &&
          b.at("start").get<uint64_t>() <= t.at("dispatch").get<uint64_t>())
        for (const auto& e : b.at("successors"))
          if (e.at("kind") == "switch-case") cases.insert(e.at("to").get<uint64_t>());
    std::set<uint64_t> targets(t.at("targets").begin(), t.at("targets").end());
    EXPECT_EQ(cases, targets);
    for (uint64_t target : targets) EXPECT_TRUE(starts.contains(target)) << hex(target);
  }
}

// The last instruction of each block, as objdump reads it, agrees with its successors.
TEST_P(CodeFields, SuccessorsFollowTheLastInstruction) {
  std::map<uint64_t, Instruction> at;
  for (const auto& [start, code] : objdump_code())
    for (const auto& in : code) at[in.at] = in;
  std::set<std::string> kinds;
  for (const auto& b : r().manifest.at("blocks")) {
    uint64_t end = b.at("end");
    auto last = std::prev(at.lower_bound(end));
    const Instruction& in = last->second;
    std::vector<std::string> ks;
    for (const auto& e : b.at("successors")) ks.push_back(e.at("kind")), kinds.insert(e.at("kind"));
    SCOPED_TRACE(in.mnemonic + " at " + hex(in.at));
    if (in.mnemonic.starts_with("ret")) {
      EXPECT_EQ(ks, std::vector<std::string>{"return"});
    } else if (in.mnemonic.starts_with("j") && in.mnemonic != "jmp") {
      ASSERT_EQ(ks, (std::vector<std::string>{"branch-taken", "branch-not-taken"}));
      EXPECT_EQ(b.at("successors")[0].at("to"), *in.target);
      EXPECT_EQ(b.at("successors")[1].at("to"), end);
    } else if (in.mnemonic == "jmp" && in.target) {
      ASSERT_EQ(ks.size(), 1u);
      EXPECT_EQ(b.at("successors")[0].at("to"), *in.target);
    } else if (in.mnemonic == "call" && in.target_label.starts_with("exit")) {
      EXPECT_TRUE(ks.empty());
    } else if (in.mnemonic != "jmp") {
      EXPECT_EQ(ks, std::vector<std::string>{"fall-through"});
    }
  }
  EXPECT_TRUE(kinds.contains("switch-case") && kinds.contains("tail-jump") && kinds.contains("branch-taken") &&
              kinds.contains("return"));
}

// Functions, fill and data in code together cover the program's range, from
// the first function to the end of number, each byte once.
TEST_P(CodeFields, FunctionsFillAndDataTileTheProgram) {
  std::vector<std::tuple<uint64_t, uint64_t, std::string>> pieces;
  for (const auto& p : functions()) pieces.emplace_back(symbol(p.name).value, symbol(p.name).value + symbol(p.name).size, p.name);
  for (const auto& f : r().manifest.at("fill")) pieces.emplace_back(f.at("start"), f.at("end"), f.at("kind"));
  for (const auto& d : r().manifest.at("data_in_code")) pieces.emplace_back(d.at("start"), d.at("end"), d.at("name"));
  std::sort(pieces.begin(), pieces.end());
  const SymbolEntry& number = symbol("number");
  EXPECT_EQ(std::get<0>(pieces.front()), symbol("main").value);
  EXPECT_EQ(std::get<1>(pieces.back()), number.value + number.size);
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    EXPECT_EQ(std::get<1>(pieces[i]), std::get<0>(pieces[i + 1])) << std::get<2>(pieces[i]) << " / " << std::get<2>(pieces[i + 1]);
  EXPECT_EQ(r().manifest.at("data_in_code"),
            json::parse("[{\"start\": " + std::to_string(number.value) + ", \"end\": " +
                        std::to_string(number.value + number.size) + ", \"name\": \"number\"}]"));
  // Fill is what its kind says: objdump decodes no-operations there, or the bytes are zero.
  for (const auto& f : r().manifest.at("fill")) {
    uint64_t start = f.at("start"), end = f.at("end");
    SCOPED_TRACE(hex(start));
    if (f.at("kind") == "zero") {
      auto bytes = bytes_at(r().view, start, end - start);
      ASSERT_TRUE(bytes);
      EXPECT_EQ(*bytes, std::string(end - start, '\0'));
    } else {
      EXPECT_EQ(f.at("kind"), "nop");
      for (const auto& in : disassemble(r().view, start, end))
        EXPECT_TRUE(in.mnemonic.starts_with("nop") || in.mnemonic == "xchg" || in.mnemonic == "lea" ||
                    in.mnemonic.starts_with("data16") || in.mnemonic.starts_with("cs"))
            << in.mnemonic << " " << in.operands;
    }
  }
}

TEST_P(CodeFields, BoundCheckIsTheCompareBeforeTheDispatch) {
  ASSERT_EQ(r().manifest.at("jump_tables").size(), 1u);
  const json& t = r().manifest.at("jump_tables")[0];
  const json& check = t.at("bound_check");
  ASSERT_TRUE(check.is_object());
  const auto& code = objdump_code().at(symbol("SwitchStatement").value);
  auto cmp = std::find_if(code.begin(), code.end(), [&](const Instruction& in) { return in.at == check.at("at"); });
  ASSERT_NE(cmp, code.end());
  EXPECT_EQ(cmp->mnemonic, "cmp");
  EXPECT_NE(cmp->operands.find("$0x13"), std::string::npos) << cmp->operands;
  auto ja = std::find_if(cmp, code.end(), [](const Instruction& in) { return in.mnemonic == "ja"; });
  ASSERT_NE(ja, code.end());
  EXPECT_EQ(check.at("default"), *ja->target);
  EXPECT_LT(ja->at, t.at("dispatch").get<uint64_t>());
}

// Call sites and targets as objdump reads them; the callee is one of the
// three the program calls (a static C library names printf also _IO_printf).
TEST_P(CodeFields, LibraryCallsAreObjdumpsCallsOutOfTheProgram) {
  std::set<std::pair<uint64_t, uint64_t>> expected, listed;
  for (const auto& [start, code] : objdump_code())
    for (const auto& in : code)
      if (in.mnemonic == "call" && in.target && !objdump_code().contains(*in.target)) expected.emplace(in.at, *in.target);
  std::set<std::string> callees;
  for (const auto& c : r().manifest.at("library_calls")) {
    listed.emplace(c.at("at"), c.at("target"));
    callees.insert(c.at("callee"));
  }
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(callees, (std::set<std::string>{"__isoc99_scanf", "exit", "printf"}));
}

TEST_P(CodeFields, NonReturningAreTheNonretFunctions) {
  std::vector<std::pair<std::string, uint64_t>> expected, listed;
  for (const auto& p : functions())
    if (std::string(p.source) == "nonret.cpp") expected.emplace_back(p.name, symbol(p.name).value);
  for (const auto& n : r().manifest.at("non_returning")) listed.emplace_back(n.at("name"), n.at("start"));
  EXPECT_EQ(listed, expected);
}

// --- score on the manifest's own lists ---


// The JSON member of a list option's category.
std::string member(const std::string& category) { return category == "cfg-edges" ? "cfg_edges" : category; }

json score_json(const Deliverable& d, const std::map<std::string, std::string>& lists) {
  std::vector<std::string> argv = {GROUNDTRUTH, "score"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  argv.push_back("--json");
  ScratchFolder scratch;
  for (const auto& [category, text] : lists) {
    argv.push_back("--" + category);
    argv.push_back(scratch.write(category, text));
  }
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("score failed for " + d.name + ": " + r.err);
  return json::parse(r.out);
}

TEST_P(CodeFields, ScoreOfTheManifestsOwnListsIsPerfect) {
  auto lists = manifest_lists(r().manifest);
  ASSERT_EQ(lists.size(), 8u);
  json s = score_json(GetParam(), lists);
  for (const auto& [category, text] : lists) {
    SCOPED_TRACE(category);
    const json& c = s.at(member(category));
    EXPECT_GT(c.at("true_positives").get<int>(), 0);
    EXPECT_EQ(c.at("false_positives"), 0);
    EXPECT_EQ(c.at("false_negatives"), 0);
    EXPECT_EQ(c.at("f1"), 1.0);
  }
  EXPECT_EQ(s.at("ranges").at("wrong_ends"), json::array());
  EXPECT_EQ(s.at("scored_range").at("end").get<uint64_t>(), symbol("number").value + symbol("number").size);
}

// One line of each list changed: the category falls below 1 and names the change.
TEST_P(CodeFields, ScoreOfEachDamagedListIsBelowOne) {
  auto lists = manifest_lists(r().manifest);
  auto first_line_changed = [](std::string text, const std::string& line) {
    return line + text.substr(text.find('\n'));
  };
  const json& f = r().manifest.at("functions");
  ASSERT_FALSE(f.empty());
  uint64_t main_start = f[0].at("start"), main_end = f[0].at("end");
  const uint64_t number = symbol("number").value;  // inside the scored range, and never code
  ASSERT_FALSE(r().manifest.at("jump_tables").empty()) << "the manifest has no jump table";
  const json& t = r().manifest.at("jump_tables")[0];
  std::string table = hex(t.at("dispatch"));
  for (const auto& target : t.at("targets")) table += " " + hex(target);
  std::map<std::string, std::string> damaged = {
      {"starts", first_line_changed(lists["starts"], hex(number))},
      {"ranges", first_line_changed(lists["ranges"], hex(main_start) + " " + hex(main_end + 3))},
      {"instructions", first_line_changed(lists["instructions"], hex(number))},
      {"jump-tables", table + " " + hex(number) + "\n"},  // a target that is none
      {"edges", first_line_changed(lists["edges"], hex(main_start) + " " + hex(main_start))},
      {"non-returning", first_line_changed(lists["non-returning"], hex(main_start))},
  };
  damaged["blocks"] = first_line_changed(lists["blocks"], hex(main_start) + " " + hex(main_end + 1));
  damaged["cfg-edges"] = first_line_changed(lists["cfg-edges"], hex(main_start) + " " + hex(main_end));
  json s = score_json(GetParam(), damaged);
  for (const auto& [category, text] : damaged) {
    SCOPED_TRACE(category);
    EXPECT_LT(s.at(member(category)).at("f1").get<double>(), 1.0);
    EXPECT_FALSE(s.at(member(category)).at("false").empty());
  }
  const json& wrong = s.at("ranges").at("wrong_ends");
  ASSERT_EQ(wrong.size(), 1u);
  EXPECT_EQ(wrong[0].at("off_by"), 3);
}

// Blocks and control-flow edges listed as a tool might list them (some
// missing, some by their start alone, one with a wrong end, one that is no
// block, read from standard input with comments and names) score as a count
// made here from the manifest's blocks says.
TEST_P(CodeFields, BlocksAndEdgesScoreAsAnIndependentCountSays) {
  const json& blocks = r().manifest.at("blocks");
  const uint64_t number = symbol("number").value;
  std::string block_list = "# blocks, as a tool printed them\n";
  std::size_t tp = 0, fp = 0, fn = 0, wrong_ends = 0;
  std::set<std::pair<uint64_t, uint64_t>> edges;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    uint64_t start = blocks[i].at("start"), end = blocks[i].at("end");
    for (const auto& e : blocks[i].at("successors"))
      if (!e.at("to").is_null()) edges.emplace(start, e.at("to").get<uint64_t>());
    if (i % 4 == 1) {
      ++fn;  // left out
    } else if (i % 4 == 2) {
      block_list += hex(start) + "  " + blocks[i].at("function").get<std::string>() + "\n";
      ++tp;
    } else if (i == 3) {
      block_list += hex(start) + " " + hex(end + 1) + "\n";
      ++fp, ++fn, ++wrong_ends;
    } else {
      block_list += hex(start) + " " + hex(end) + " # whole\n";
      ++tp;
    }
  }
  block_list += hex(number) + "\n";
  ++fp;
  std::string edge_list;
  std::size_t edge_tp = 0, edge_fn = 0, n = 0;
  for (const auto& [from, to] : edges) {
    if (n++ % 3 == 0) {
      ++edge_fn;
    } else {
      edge_list += hex(from) + " " + hex(to) + "\n";
      ++edge_tp;
    }
  }
  // From number, which is no code: no edge.
  edge_list += hex(number) + " " + hex(edges.begin()->first) + "\n";

  std::vector<std::string> argv = {GROUNDTRUTH, "score"};
  for (const std::string& a : file_arguments(GetParam())) argv.push_back(a);
  ScratchFolder scratch;
  for (const std::string& a : {"--json", "--blocks", "-", "--cfg-edges"}) argv.push_back(a);
  argv.push_back(scratch.write("cfg-edges", edge_list));
  ProcessRun run = run_process(argv, {.input = block_list});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  json s = json::parse(run.out);
  const json& b = s.at("blocks");
  EXPECT_EQ(b.at("true_positives"), tp);
  EXPECT_EQ(b.at("false_positives"), fp);
  EXPECT_EQ(b.at("false_negatives"), fn);
  EXPECT_EQ(b.at("wrong_ends").size(), wrong_ends);
  EXPECT_EQ(b.at("wrong_ends")[0].at("off_by"), 1);
  const json& e = s.at("cfg_edges");
  EXPECT_EQ(e.at("true_positives"), edge_tp);
  EXPECT_EQ(e.at("false_positives"), 1);
  EXPECT_EQ(e.at("false_negatives"), edge_fn);
}

// Code said to run only after a call that never returns follows, in
// objdump's decode, a call of a nonret function (or, for a whole block, is
// reached only through such code); every call of one has such code after
// it when the function goes on, unless that code is a join that a jump
// reaches as well (clang lays main's conditional calls out so, going on into
// the next test), and a sound analysis is said to see it only after the call
// of NonReturnCallTestEasy, which has no return at all.
TEST_P(CodeFields, CodeAfterCallsThatNeverReturnFollowsTheirCalls) {
  std::map<uint64_t, std::string> nonret;  // start -> name
  for (const auto& p : functions())
    if (std::string(p.source) == "nonret.cpp") nonret[symbol(p.name).value] = p.name;
  // Where the code after each call of a nonret function starts, and whom it calls.
  std::map<uint64_t, std::string> after_call;
  for (const auto& [start, code] : objdump_code()) {
    for (std::size_t i = 0; i + 1 < code.size(); ++i)
      if (code[i].mnemonic.starts_with("call") && code[i].target && nonret.contains(*code[i].target))
        after_call[code[i + 1].at] = nonret.at(*code[i].target);
  }
  ASSERT_FALSE(after_call.empty());
  std::set<uint64_t> seen;
  for (const auto& b : r().manifest.at("blocks")) {
    const json& after = b.at("only_after_noreturn_call");
    if (after.is_null()) continue;
    uint64_t from = after.at("from");
    SCOPED_TRACE(hex(b.at("start")) + " from " + hex(from));
    if (from == b.at("start").get<uint64_t>() && !after_call.contains(from)) continue;  // a whole block
    ASSERT_TRUE(after_call.contains(from));
    EXPECT_EQ(after.at("sound").get<bool>(), after_call.at(from) == "NonReturnCallTestEasy");
    seen.insert(from);
  }
  // The code that an edge from elsewhere than the call's own block reaches.
  std::set<uint64_t> joins;
  for (const auto& b : r().manifest.at("blocks"))
    for (const auto& e : b.at("successors"))
      if (!e.at("to").is_null() && e.at("to") != b.at("end")) joins.insert(e.at("to").get<uint64_t>());
  for (const auto& [at, callee] : after_call) {
    EXPECT_NE(seen.contains(at), joins.contains(at)) << hex(at) << " after a call of " << callee;
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, CodeFields, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
