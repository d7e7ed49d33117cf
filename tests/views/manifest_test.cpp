// The manifest's keys and values for a small made-up deliverable.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "deliverable_identities.h"
#include "manifest.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

using nlohmann::json;

// Turns made-up facts into a manifest and compares its values with literals. A test takes
// synthetic_facts() as they are, or edits a Found and passes it through build_facts, which leads
// from there to manifest. The result is then written out as text and parsed again, so what is
// compared is what a reader of the JSON would get. Each test builds its own facts, so they share
// no state and can run in any order.
json manifest_of(const Facts& facts) { return json::parse(manifest(facts, "sample-synthetic").dump()); }

TEST(Manifest, HoldsTheKeysInOrder) {
  // This test asks manifest directly: nlohmann's plain json sorts its object keys, so a round trip
  // through manifest_of would lose the order under test.
  auto m = manifest(synthetic_facts(), "sample-synthetic");
  std::vector<std::string> keys;
  for (const auto& [key, value] : m.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deliverable", "schema", "sha256", "arch", "linking", "symbols",
                                            "variant", "toolchain", "functions", "number", "jump_tables",
                                            "transfers", "non_returning", "library_calls", "instructions",
                                            "blocks", "fill", "data_in_code", "imports", "file_functions",
                                            "tool_version"}));
  EXPECT_EQ(m["schema"], 2);
}

TEST(Manifest, DescribesTheFile) {
  json m = manifest_of(synthetic_facts());
  EXPECT_EQ(m["deliverable"], "sample-synthetic");
  EXPECT_EQ(m["sha256"], "00ff");
  EXPECT_EQ(m["arch"], "i386");
  EXPECT_EQ(m["linking"], "dynamic");
  EXPECT_EQ(m["symbols"], "kept");
  EXPECT_EQ(m["variant"], "full");
  // Two bare strings make a JSON array here. A braced list becomes an object only when each
  // element is itself a pair that starts with a string, as in the compiler check below.
  EXPECT_EQ(m["imports"], json({"exit", "printf"}));
  EXPECT_EQ(m["toolchain"]["compiler"], json({{"recorded", {example_compiler_comment()}}, {"read_from", ".comment"}}));
  EXPECT_EQ(m["toolchain"]["assembler_linker"]["recorded"], json::array());
  EXPECT_EQ(m["toolchain"]["c_library"]["recorded"], json({"libc.so.6 GLIBC_2.0"}));
}

// Without VariableNumberArgs (and the hard pair) the program is the reduced variant.
Found reduced_found() {
  // With VariableNumberArgs gone, NonReturnCall1 moves up from index 2 of the manifest's four
  // functions, behind main and SwitchStatement; the prototype test relies on that place.
  Found f = synthetic_found();
  std::erase_if(f.functions, [](const FoundFunction& fn) { return fn.sample == SampleFunction::VariableNumberArgs; });
  return f;
}

TEST(Manifest, OtherShapesOfFile) {
  Found f = reduced_found();
  f.file.arch = Arch::x86_64;
  f.file.linking = Linking::static_linked;
  f.file.has_symbol_table = false;
  f.number.reset();
  json m = manifest_of(build_facts(f));
  EXPECT_EQ(m["arch"], "x86-64");
  EXPECT_EQ(m["linking"], "static");
  EXPECT_EQ(m["symbols"], "stripped");
  EXPECT_EQ(m["variant"], "reduced");
  EXPECT_TRUE(m["number"].is_null());
  EXPECT_FALSE(m.contains("imports"));
}

TEST(Manifest, AddressesAreIntegers) {
  json m = manifest_of(synthetic_facts());
  const json& functions = m["functions"];
  ASSERT_EQ(functions.size(), 4u);
  EXPECT_EQ(functions[0], json({{"name", "main"}, {"source", "test.cpp"}, {"start", 0x1000}, {"end", 0x100e},
                                {"fde", {{"start", 0x1000}, {"end", 0x100e}}}, {"prototype", "int main(void)"}}));
  // The parser stores an integer without a minus sign as unsigned, so this fails if an address is
  // written as a string, a fraction or a negative number.
  EXPECT_TRUE(functions[1]["start"].is_number_unsigned());
  EXPECT_TRUE(functions[1]["fde"].is_null());
  EXPECT_EQ(m["number"], json({{"address", 0x1050}, {"size", 20}, {"values", {1, -2, 3, 17161, 5}}}));
  // JSON has no hexadecimal, so the raw text gives addresses in decimal: 4121 is 0x1019 and 8192
  // is 0x2000. The targets keep one item per table entry, in table order, so 4128 stands twice;
  // the block's successors name it once.
  EXPECT_EQ(m["jump_tables"], json::parse(R"([{"function": "SwitchStatement", "dispatch": 4121,
      "address": 8192, "entry_size": 4, "targets": [4128, 4135, 4128],
      "bound_check": {"at": 4116, "default": 4140}}])"));
}

// The reduced variant's SwitchStatement takes one argument; an unnamed
// function has no prototype to give.
TEST(Manifest, PrototypesFollowTheVariant) {
  EXPECT_EQ(manifest_of(synthetic_facts())["functions"][1]["prototype"], "int SwitchStatement(int v, int w)");
  Found f = reduced_found();
  f.functions[2].sample.reset();
  json m = manifest_of(build_facts(f));
  EXPECT_EQ(m["functions"][1]["prototype"], "int SwitchStatement(int v)");
  EXPECT_EQ(m["functions"][2]["name"], "");
  EXPECT_EQ(m["functions"][2]["prototype"], "");
}

TEST(Manifest, CodeBlocksFillAndData) {
  json m = manifest_of(synthetic_facts());
  ASSERT_EQ(m["instructions"].size(), 17u);
  EXPECT_EQ(m["instructions"][1], json({{"at", 0x1001}, {"size", 5}}));
  EXPECT_EQ(m["instructions"][16], json({{"at", 0x1041}, {"size", 5}}));
  ASSERT_EQ(m["blocks"].size(), 8u);
  // The block's instructions start at 4112, 4116 and 4119, and the last is two bytes long, so the
  // block ends at 4121. The end is exclusive and is also where the branch goes when not taken. The
  // taken edge comes first.
  EXPECT_EQ(m["blocks"][1], json::parse(R"({"start": 4112, "end": 4121, "function": "SwitchStatement",
      "successors": [{"to": 4140, "kind": "branch-taken"}, {"to": 4121, "kind": "branch-not-taken"}],
      "only_after_noreturn_call": null})"));
  // After SwitchStatement's call of NonReturnCall1, whose one path ends in
  // exit, its jump runs never: a sound analysis knows that too.
  EXPECT_EQ(m["blocks"][3]["only_after_noreturn_call"], json::parse(R"({"from": 4133, "sound": true})"));
  EXPECT_EQ(m["blocks"][5]["successors"], json::parse(R"([{"to": null, "kind": "return"}])"));
  // Flattening the edges of the eight blocks pins their order as well as their kinds. The nine
  // kinds are one edge from main, two from the branch, two from the switch, and one each from the
  // next four blocks.
  std::vector<std::string> kinds;
  for (const auto& b : m["blocks"])
    for (const auto& e : b["successors"]) kinds.push_back(e["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"tail-jump", "branch-taken", "branch-not-taken", "switch-case",
                                             "switch-case", "jump", "fall-through", "return", "return"}));
  // The call of exit ends NonReturnCall1's only block, with no successor.
  EXPECT_EQ(m["blocks"][7], json::parse(R"({"start": 4160, "end": 4166, "function": "NonReturnCall1",
      "successors": [], "only_after_noreturn_call": null})"));
  EXPECT_EQ(m["fill"].size(), 5u);
  // One gap can give two entries: the bytes between NonReturnCall1 and number are no-operation
  // fill from 4166 to 4172, then zeros from 0x104c (4172) to 0x1050 (4176), where number starts.
  EXPECT_EQ(m["fill"][4], json({{"start", 0x104c}, {"end", 0x1050}, {"kind", "zero"}}));
  EXPECT_EQ(m["data_in_code"], json::parse(R"([{"start": 4176, "end": 4196, "name": "number"}])"));
  EXPECT_EQ(m["non_returning"], json::parse(R"([{"name": "NonReturnCall1", "start": 4160, "has_return_path": false}])"));
  // A call into the middle of a program function is no library call.
  EXPECT_EQ(m["library_calls"], json::parse(R"([{"at": 4144, "from": "VariableNumberArgs", "callee": "printf",
      "target": 12304}, {"at": 4161, "from": "NonReturnCall1", "callee": "exit", "target": 12288}])"));
}

// Settings the build recorded are carried for a deliverable's name only,
// under a key that says where they come from.
TEST(Manifest, RecordedBuildSettingsOnlyForADeliverable) {
  EXPECT_FALSE(manifest_of(synthetic_facts()).contains("recorded_by_build"));
  // Finds a deliverable's name by its properties, so the test holds no names. The throw makes a
  // missing combination fail the test at once.
  auto named = [](bool reduced, Arch arch) {
    for (const auto& d : deliverables())
      if (d.reduced == reduced && d.arch == arch && d.linking == (reduced ? Linking::static_linked : Linking::dynamic_linked))
        return d.name;
    throw std::invalid_argument("no such deliverable");
  };
  // The facts are still those of the full i386 file while the name is that of a reduced x86-64
  // one. Finding -m64 and -DSAMPLE_REDUCED below shows that the settings follow the name, not the
  // facts.
  json m = json::parse(manifest(synthetic_facts(), named(true, Arch::x86_64)).dump());
  const json& recorded = m.at("recorded_by_build");
  auto has = [](const json& list, const std::string& option) {
    return std::find(list.begin(), list.end(), option) != list.end();
  };
  EXPECT_TRUE(has(recorded.at("compile_options"), "-DSAMPLE_REDUCED"));
  EXPECT_TRUE(has(recorded.at("compile_options"), "-m64"));
  EXPECT_TRUE(has(recorded.at("link_options"), "-static"));
  EXPECT_TRUE(has(recorded.at("source_options").at("tailcalls.cpp"), "-foptimize-sibling-calls"));
  json dynamic = json::parse(manifest(synthetic_facts(), named(false, Arch::i386)).dump()).at("recorded_by_build");
  EXPECT_FALSE(has(dynamic.at("link_options"), "-static"));
  EXPECT_FALSE(has(dynamic.at("compile_options"), "-DSAMPLE_REDUCED"));
  EXPECT_TRUE(has(dynamic.at("compile_options"), "-m32"));
}

// The settings are those of one compiler family: a file that the other
// family compiled, or that names no compiler, is given none.
TEST(Manifest, RecordedBuildSettingsOnlyForAFileOfTheBuildsCompiler) {
  const std::string name = deliverables().front().name;
  const CompilerFamily other =
      build_compiler().family == CompilerFamily::gcc ? CompilerFamily::clang : CompilerFamily::gcc;
  for (const std::vector<std::string>& comment :
       {std::vector<std::string>{example_compiler_comment(other)}, std::vector<std::string>{}}) {
    Found f = synthetic_found();
    f.file.toolchain.compiler.recorded = comment;
    EXPECT_FALSE(manifest(build_facts(f), name).contains("recorded_by_build")) << testing::PrintToString(comment);
  }
  // A file can name both compilers, for instance when clang's code is linked with objects that gcc
  // compiled. Such a file counts as clang's even with the GCC string first, so it gets settings
  // only if the build used clang.
  Found clang_and_gcc = synthetic_found();
  clang_and_gcc.file.toolchain.compiler.recorded = {"GCC: (Example) 1.2.3", "Example clang version 1.2.3"};
  EXPECT_EQ(manifest(build_facts(clang_and_gcc), name).contains("recorded_by_build"),
            build_compiler().family == CompilerFamily::clang);
}

TEST(Manifest, AddressesAboveFourGigabytesStayExact) {
  Found f = synthetic_found();
  // Cut to 32 bits this would be 0x1000, main's usual start, and read as a signed 64-bit number it
  // would be negative, so either loss shows in the last check.
  f.functions[0].start = 0xffffffff00001000u;
  f.functions[0].end = 0xffffffff0000100eu;
  // The decoded instructions still carry their addresses from 0x1000 on, outside the moved range,
  // so they are dropped.
  f.functions[0].code.clear();
  json functions = manifest_of(build_facts(f))["functions"];
  ASSERT_EQ(functions.size(), 4u);
  // Functions are listed by start address, so main goes from first to last.
  EXPECT_EQ(functions[3]["name"], "main");
  EXPECT_EQ(functions[3]["start"].get<uint64_t>(), 0xffffffff00001000u);
}

TEST(Manifest, TransfersKeepOrderAndKind) {
  json transfers = manifest_of(synthetic_facts())["transfers"];
  // Every transfer the code makes, SwitchStatement's call into the middle of NonReturnCall1 among them.
  ASSERT_EQ(transfers.size(), 6u);
  std::vector<std::string> kinds;
  for (const auto& t : transfers) kinds.push_back(t["kind"]);
  // The kind depends on the target as well as the instruction: SwitchStatement's two calls differ
  // because one reaches NonReturnCall1's start and the other its middle. The call of printf at
  // 0x1030 is not among the six; it stands in library_calls.
  EXPECT_EQ(kinds, (std::vector<std::string>{"call", "call", "tail-jump", "noreturn-call", "into-function", "exit-call"}));
  EXPECT_EQ(transfers[2], json({{"at", 0x100c}, {"from", "main"}, {"to", "NonReturnCall1"}, {"kind", "tail-jump"}}));
  EXPECT_EQ(transfers[4], json({{"at", 0x1027}, {"from", "SwitchStatement"}, {"to", "NonReturnCall1"}, {"kind", "into-function"}}));
  EXPECT_EQ(transfers[5], json({{"at", 0x1041}, {"from", "NonReturnCall1"}, {"to", "exit"}, {"kind", "exit-call"}}));
}

}  // namespace
}  // namespace groundtruth
