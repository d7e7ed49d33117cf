// The manifest's keys and values for a small made-up deliverable.
#include <gtest/gtest.h>

#include "manifest.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

using nlohmann::json;

// Goes through the dumped text, so the tests see what a reader of the manifest would parse. The
// plain json type sorts its object keys, so comparisons made with it ignore key order.
json manifest_of(const Facts& facts) { return json::parse(manifest(facts, "sample-synthetic").dump()); }

TEST(Manifest, HoldsTheKeysInOrder) {
  // Uses the manifest itself, not manifest_of, whose parsed copy would list the keys sorted.
  auto m = manifest(synthetic_facts(), "sample-synthetic");
  std::vector<std::string> keys;
  for (const auto& [key, value] : m.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"deliverable", "sha256", "arch", "linking", "symbols", "variant",
                                            "toolchain", "functions", "number", "jump_tables", "transfers",
                                            "imports"}));
}

TEST(Manifest, DescribesTheFile) {
  json m = manifest_of(synthetic_facts());
  EXPECT_EQ(m["deliverable"], "sample-synthetic");
  EXPECT_EQ(m["sha256"], "00ff");
  EXPECT_EQ(m["arch"], "i386");
  EXPECT_EQ(m["linking"], "dynamic");
  EXPECT_EQ(m["symbols"], "kept");
  EXPECT_EQ(m["variant"], "full");
  EXPECT_EQ(m["imports"], json({"exit", "printf"}));
  // Braces whose elements are all pairs starting with a string become a JSON object; the flat list
  // of import names above becomes an array.
  EXPECT_EQ(m["toolchain"]["compiler"], json({{"recorded", {"GCC: (Example) 1.2.3"}}, {"read_from", ".comment"}}));
  EXPECT_EQ(m["toolchain"]["assembler_linker"]["recorded"], json::array());
  EXPECT_EQ(m["toolchain"]["c_library"]["recorded"], json({"libc.so.6 GLIBC_2.0"}));
}

// Turns around the arch, linking, symbols and variant that DescribesTheFile expects. A file
// without the number table gives null there, while the imports key must be absent altogether, not
// merely empty.
TEST(Manifest, OtherShapesOfFile) {
  Facts f = synthetic_facts();
  f.file.arch = Arch::x86_64;
  f.file.linking = Linking::static_linked;
  f.file.has_symbol_table = false;
  f.reduced = true;
  f.number.reset();
  json m = manifest_of(f);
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
  // Stops here on a wrong count, since indexing a const json array past its end is undefined.
  ASSERT_EQ(functions.size(), 3u);
  EXPECT_EQ(functions[0], json({{"name", "main"}, {"source", "test.cpp"}, {"start", 0x1000}, {"end", 0x100a},
                                {"fde", {{"start", 0x1000}, {"end", 0x100a}}}}));
  EXPECT_TRUE(functions[1]["start"].is_number_unsigned());
  EXPECT_TRUE(functions[1]["fde"].is_null());
  EXPECT_EQ(m["number"], json({{"address", 0x1050}, {"size", 20}, {"values", {1, -2, 3, 17161, 5}}}));
  // JSON has no hex numbers, so the addresses stand in decimal: 4119 is 0x1017 and 8192 is 0x2000.
  // The target 4128 (0x1020) appears twice because the list keeps one entry per table slot,
  // duplicates included.
  EXPECT_EQ(m["jump_tables"], json::parse(R"([{"function": "SwitchStatement", "dispatch": 4119,
      "address": 8192, "entry_size": 4, "targets": [4128, 4136, 4128]}])"));
}

TEST(Manifest, AddressesAboveFourGigabytesStayExact) {
  Facts f = synthetic_facts();
  // Cut to 32 bits, this address would read back as 0x1000, the start the function had before.
  f.functions[0].start = 0xffffffff00001000u;
  EXPECT_EQ(manifest_of(f)["functions"][0]["start"].get<uint64_t>(), 0xffffffff00001000u);
}

// Unlike the graph, the manifest does not merge repeated calls: both calls of SwitchStatement keep
// their own entry, each with its address.
TEST(Manifest, TransfersKeepOrderAndKind) {
  json transfers = manifest_of(synthetic_facts())["transfers"];
  ASSERT_EQ(transfers.size(), 5u);
  std::vector<std::string> kinds;
  for (const auto& t : transfers) kinds.push_back(t["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"call", "call", "tail-jump", "exit-call", "noreturn-call"}));
  EXPECT_EQ(transfers[3], json({{"at", 0x1008}, {"from", "main"}, {"to", "exit"}, {"kind", "exit-call"}}));
}

}  // namespace
}  // namespace groundtruth
