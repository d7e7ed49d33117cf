// Each deliverable's manifest, as `groundtruth describe` prints it, against an
// independent reading of the same file; and tampered manifests, each of which
// must be caught.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "deliverables.h"
#include "file_view.h"
#include "manifest_disagreements.h"
#include "process_run.h"
#include "test_name.h"

namespace sample_test {
namespace {

using nlohmann::json;

// A failed run throws with the tool's standard error in the message, and output that is not JSON
// throws in the parse, so the test that asked fails there and nothing incomplete is compared.
json describe(const Deliverable& d) {
  std::vector<std::string> argv = {GROUNDTRUTH, "describe"};
  for (const std::string& a : file_arguments(d)) argv.push_back(a);
  ProcessRun r = run_process(argv);
  if (r.exit_status != 0) throw std::runtime_error("describe failed on " + d.name + ": " + r.err);
  return json::parse(r.out);
}

// Reading each file costs several tool runs; each is read once per test binary.
struct Reading {
  json manifest;
  FileView view;
};
// The cache is keyed by name alone, so two deliverables must not share one. References into a
// std::map stay valid as it grows, which lets callers keep the result. If describe or the file
// reading throws, nothing is stored and the next call tries again.
const Reading& reading(const Deliverable& d) {
  static std::map<std::string, Reading> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, Reading{describe(d), read_file_view(d.path, d.twin)}).first;
  return it->second;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

class EachDeliverable : public testing::TestWithParam<Deliverable> {};

TEST_P(EachDeliverable, ManifestAgreesWithTheFile) {
  const Reading& r = reading(GetParam());
  auto disagreements = manifest_disagreements(r.manifest, r.view);
  EXPECT_TRUE(disagreements.empty()) << joined(disagreements);
  // Agreement on an empty list would prove nothing: every kind of transfer is there.
  std::set<std::string> kinds;
  // The sets must be equal, so a kind that never occurs fails the test, and so does one outside
  // these four.
  for (const auto& t : r.manifest.at("transfers")) kinds.insert(t.at("kind"));
  EXPECT_EQ(kinds, (std::set<std::string>{"call", "tail-jump", "exit-call", "noreturn-call"}));
}

class StrippedDeliverable : public testing::TestWithParam<Deliverable> {};

// The twin is only ground truth for the stripped file if their code and data are the same.
TEST_P(StrippedDeliverable, HoldsItsTwinsSections) {
  // Dereferencing d.twin needs a deliverable that has one, which is why this suite is instantiated
  // with the stripped ones only.
  const Deliverable& d = GetParam();
  ElfView file = read_elf_view(d.path, std::nullopt);
  ElfView twin = read_elf_view(*d.twin, std::nullopt);
  EXPECT_FALSE(file.has_symbol_table);
  EXPECT_TRUE(twin.has_symbol_table);
  // This has to stop the test on a mismatch, because the loop uses the file's indices on the
  // twin's sections. Sections are paired by position, so their order must agree too.
  ASSERT_EQ(file.sections.size(), twin.sections.size());
  for (size_t i = 0; i < file.sections.size(); ++i) {
    EXPECT_EQ(file.sections[i].name, twin.sections[i].name);
    EXPECT_EQ(file.sections[i].address, twin.sections[i].address) << file.sections[i].name;
    // Comparing inside EXPECT_TRUE keeps a failure down to the section's name, where EXPECT_EQ
    // would print the bytes of both.
    EXPECT_TRUE(file.sections[i].bytes == twin.sections[i].bytes) << file.sections[i].name;
  }
}

// One deliberate error: change edits a copy of a correct manifest in place, and at least one
// resulting disagreement must contain caught_as.
struct Tampering {
  const char* name;
  std::function<void(json&)> change;
  const char* caught_as;  // part of the disagreement it must produce
};

bool is_dynamic(const json& m) { return m.at("linking") == "dynamic"; }
bool is_x86_64(const json& m) { return m.at("arch") == "x86-64"; }

// The indices rely on the sample's layout: main is the first function, at least three functions
// and three number values exist, and the first jump table has eight or more targets.
// EntrySizeWrong subtracts from 12 so that 4 becomes 8 and 8 becomes 4.
const std::vector<Tampering>& tamperings() {
  static const std::vector<Tampering> list = {
      {"StartMovedByOne", [](json& m) { m["functions"][2]["start"] = m["functions"][2]["start"].get<uint64_t>() + 1; },
       " start: manifest says"},
      {"EndTakesInTheFill", [](json& m) { m["functions"][0]["end"] = m["functions"][0]["end"].get<uint64_t>() + 1; },
       "main end"},
      {"FunctionLeftOut", [](json& m) { m["functions"].erase(m["functions"].size() - 1); }, "function names"},
      {"FunctionRenamed", [](json& m) { m["functions"][1]["name"] = "Switch"; }, "Switch: no such symbol"},
      {"SourceWrong", [](json& m) { m["functions"][0]["source"] = "data.cpp"; }, "main source"},
      {"FrameEntryWrong",
       [](json& m) {
         // On x86-64 the existing range grows by one byte. Elsewhere the entry is replaced by one
         // that spans exactly the function, so that its mere presence has to be reported.
         json& f = m["functions"][0];
         if (is_x86_64(m))
           f["fde"]["end"] = f["fde"]["end"].get<uint64_t>() + 1;
         else
           f["fde"] = {{"start", f["start"]}, {"end", f["end"]}};
       },
       "main fde"},
      {"NumberValueChanged", [](json& m) { m["number"]["values"][2] = m["number"]["values"][2].get<int>() + 1; },
       "number values"},
      {"NumberMoved", [](json& m) { m["number"]["address"] = m["number"]["address"].get<uint64_t>() + 4; },
       "number address"},
      {"JumpTargetChanged",
       [](json& m) {
         json& t = m["jump_tables"][0]["targets"];
         t[7] = t[7].get<uint64_t>() + 1;
       },
       "jump table targets"},
      {"JumpTableMoved",
       [](json& m) {
         // Moving by one whole entry keeps the address on an entry boundary: with 4-byte entries,
         // 0x2000 becomes 0x2004.
         json& t = m["jump_tables"][0];
         t["address"] = t["address"].get<uint64_t>() + t["entry_size"].get<uint64_t>();
       },
       "not an indirect jump through"},
      {"DispatchOffByOne",
       [](json& m) { m["jump_tables"][0]["dispatch"] = m["jump_tables"][0]["dispatch"].get<uint64_t>() + 1; },
       "jump table dispatch"},
      {"EntrySizeWrong",
       [](json& m) { m["jump_tables"][0]["entry_size"] = 12 - m["jump_tables"][0]["entry_size"].get<int>(); },
       "jump table"},
      {"TransferLeftOut", [](json& m) { m["transfers"].erase(0); }, "is missing from the manifest"},
      {"TransferKindWrong",
       [](json& m) {
         // A call turns into a tail-jump and any other kind into a call, so the new kind differs
         // whatever the first transfer is.
         json& t = m["transfers"][0];
         t["kind"] = t["kind"] == "call" ? "tail-jump" : "call";
       },
       "is not in the code"},
      {"TransferInvented",
       [](json& m) {
         m["transfers"].push_back(
             {{"at", m["functions"][0]["start"]}, {"from", "main"}, {"to", "DataInText"}, {"kind", "call"}});
       },
       "is not in the code"},
      {"Sha256Wrong",
       [](json& m) {
         // Only the first digit changes, so the hash keeps its length and still looks valid:
         // "a3..." becomes "03...", and "03..." becomes "13...".
         std::string s = m["sha256"];
         s[0] = s[0] == '0' ? '1' : '0';
         m["sha256"] = s;
       },
       "sha256"},
      {"ArchWrong", [](json& m) { m["arch"] = is_x86_64(m) ? "i386" : "x86-64"; }, "arch"},
      {"LinkingWrong", [](json& m) { m["linking"] = is_dynamic(m) ? "static" : "dynamic"; }, "linking"},
      {"SymbolsWrong", [](json& m) { m["symbols"] = m["symbols"] == "kept" ? "stripped" : "kept"; }, "symbols"},
      {"ImportInvented",
       [](json& m) {
         // Without dynamic linking even an empty list must count as a false claim, distinct from
         // the value the manifest normally holds.
         if (is_dynamic(m))
           m["imports"].push_back("puts");
         else
           m["imports"] = json::array();
       },
       "imports"},
      {"CompilerInvented", [](json& m) { m["toolchain"]["compiler"]["recorded"].push_back("clang version 99.0"); },
       "toolchain compiler"},
      {"LibraryVersionInvented",
       [](json& m) { m["toolchain"]["c_library"]["recorded"].push_back("GNU C Library 9.99"); },
       "toolchain c_library"},
      {"KeyMissing", [](json& m) { m.erase("jump_tables"); }, "wrong shape"},
  };
  return list;
}

TEST_P(EachDeliverable, EveryTamperedManifestIsCaught) {
  const Reading& r = reading(GetParam());
  // The unchanged manifest has to agree first, or a disagreement that was already there could pass
  // for the tampering being caught.
  ASSERT_TRUE(manifest_disagreements(r.manifest, r.view).empty());
  for (const Tampering& t : tamperings()) {
    SCOPED_TRACE(t.name);
    // Each tampering starts from a fresh copy, since the cached reading is shared with the other
    // tests and changes must not add up.
    json changed = r.manifest;
    t.change(changed);
    // Guards against a change that leaves the manifest as it was. This and the next ASSERT end the
    // whole test, so later tamperings are not tried for that deliverable.
    ASSERT_NE(changed, r.manifest) << "the change did nothing";
    auto found = manifest_disagreements(changed, r.view);
    ASSERT_FALSE(found.empty()) << "not caught";
    // One changed fact may upset several checks, so other lines are allowed as long as one of them
    // names the expected fault.
    bool named = std::any_of(found.begin(), found.end(),
                             [&](const std::string& line) { return line.find(t.caught_as) != std::string::npos; });
    EXPECT_TRUE(named) << "caught, but not as \"" << t.caught_as << "\":\n" << joined(found);
  }
}

// Both EachDeliverable tests run for every deliverable. GoogleTest accepts only letters, digits
// and underscores in these names and needs them unique, hence test_name.
INSTANTIATE_TEST_SUITE_P(Deliverables, EachDeliverable, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedDeliverable, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
