// The reader's facts checked against each other: a stripped file read alone
// (functions from its call-frame entries and entry code) against the same
// file read with its twin, the entry code's `main` against the symbols, the
// C library callees by name.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "check_table.h"
#include "deliverables.h"
#include "facts_builder.h"
#include "read_facts.h"
#include "reading_faults.h"
#include "test_name.h"
#include "toolchain.h"

namespace sample_test {
namespace {

using groundtruth::Facts;
using groundtruth::Found;
using groundtruth::SampleFunction;

const Facts& facts_of(const Deliverable& d) {
  static std::map<std::string, Facts> cache;
  auto it = cache.find(d.name);
  if (it == cache.end()) it = cache.emplace(d.name, groundtruth::build_facts(found_in(d))).first;
  return it->second;
}

class StrippedFileAlone : public testing::TestWithParam<Deliverable> {};

TEST_P(StrippedFileAlone, FramesFromMainGiveTheTwinsFunctions) {
  const Deliverable& d = GetParam();
  Facts alone = groundtruth::read_facts(d.path, std::nullopt);
  const Facts& named = facts_of(d);
  EXPECT_EQ(alone.located_by(), groundtruth::LocatedBy::structure);
  EXPECT_TRUE(alone.naming_problems().empty()) << alone.naming_problems().front().text;
  ASSERT_EQ(alone.functions().size(), named.functions().size());
  for (size_t i = 0; i < named.functions().size(); ++i) {
    const auto& a = alone.functions()[i];
    const auto& n = named.functions()[i];
    EXPECT_EQ(a.start, n.start) << n.label();
    EXPECT_EQ(a.end, n.end) << n.label();
    EXPECT_EQ(a.sample, n.sample) << "at " << a.start;
  }
  EXPECT_EQ(alone.reduced(), named.reduced());
  ASSERT_TRUE(alone.number().has_value());
  ASSERT_TRUE(named.number().has_value());
  EXPECT_EQ(alone.number()->address, named.number()->address);
  EXPECT_EQ(alone.number()->size, named.number()->size);
  EXPECT_EQ(alone.number()->values, named.number()->values);
  // Named from its own code, the file holds every property it holds with its twin.
  for (const auto& line : groundtruth::check_all(alone)) EXPECT_TRUE(line.result.ok) << line.property;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, StrippedFileAlone, testing::ValuesIn(deliverables({.stripped = true})),
                         [](const auto& info) { return test_name(info.param.name); });

class EveryDeliverable : public testing::TestWithParam<Deliverable> {};

TEST_P(EveryDeliverable, EntryCodeHandsMainToTheCLibrary) {
  const Facts& f = facts_of(GetParam());
  const groundtruth::Function* main = f.function(SampleFunction::main);
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(f.main_from_entry().has_value());
  EXPECT_EQ(*f.main_from_entry(), main->start);
}

// Dynamic files reach the C library through PLT entries, static ones through
// symbols with aliases (printf is also _IO_printf): the names must come out
// as the source calls them.
TEST_P(EveryDeliverable, NamesTheCLibraryFunctionsTheProgramCalls) {
  const Facts& f = facts_of(GetParam());
  std::set<std::string> callees;
  for (const auto& t : f.transfers()) {
    if (t.kind == groundtruth::TransferKind::exit_call || t.kind == groundtruth::TransferKind::library_call)
      callees.insert(t.library);
  }
  EXPECT_EQ(callees, (std::set<std::string>{"__isoc99_scanf", "exit", "printf"}));
}

// The program's compiler as .comment strings name it: clang wherever a
// clang string stands among GCC's (the start-up objects' and a static C
// library's), each version once.
TEST(ProgramCompiler, NamedByTheCompilersStrings) {
  using groundtruth::CompilerFamily;
  struct Case {
    std::vector<std::string> comment;
    std::optional<CompilerFamily> family;
    std::vector<std::string> versions;
  };
  const Case cases[] = {
      {{"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0"}, CompilerFamily::gcc, {"12.2.0"}},
      {{"GCC: (Debian 12.2.0-14+deb12u1) 12.2.0", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::gcc, {"12.2.0"}},
      {{"GCC: (Debian 14.2.0-19) 14.2.0", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::gcc, {"14.2.0", "12.2.0"}},
      {{"GCC: (Debian 12.2.0-14) 12.2.0", "Debian clang version 14.0.6"}, CompilerFamily::clang, {"14.0.6"}},
      {{"Debian clang version 19.1.7 (3~deb12u1)", "GCC: (Debian 12.2.0-14) 12.2.0"}, CompilerFamily::clang, {"19.1.7"}},
      {{"clang version 16.0.6", "Debian clang version 14.0.6"}, CompilerFamily::clang, {"16.0.6", "14.0.6"}},
      {{"Linker: LLD 14.0.6"}, std::nullopt, {}},
      {{}, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    auto found = groundtruth::program_compiler({c.comment, ".comment"});
    ASSERT_EQ(found.has_value(), c.family.has_value()) << testing::PrintToString(c.comment);
    if (!found) continue;
    EXPECT_EQ(found->family, *c.family) << testing::PrintToString(c.comment);
    EXPECT_EQ(found->versions, c.versions) << testing::PrintToString(c.comment);
  }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, EveryDeliverable, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return test_name(info.param.name); });

}  // namespace
}  // namespace sample_test
