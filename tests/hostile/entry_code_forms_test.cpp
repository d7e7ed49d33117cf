// The entry code of newer C libraries computes `main`'s address from the
// GOT (`call pc-thunk; add $GOT,%ebx; lea X@GOTOFF(%ebx),%eax; push %eax`)
// and may hand over a stub that only jumps to main. Each row rewrites an
// i386 deliverable's `mov $main,%eax` into that form, with a stub in the
// alignment fill after the entry code, and says what the reader must find.
#include <gtest/gtest.h>

#include <string>

#include "check_table.h"
#include "code_queries.h"
#include "decoder.h"
#include "deliverables.h"
#include "elf_file.h"
#include "elf_image.h"
#include "read_facts.h"
#include "scratch_folder.h"
#include "test_name.h"

namespace sample_test {
namespace {

struct Form {
  const char* name;
  bool through_stub;         // lea names a stub that jumps on
  const char* stub_target;   // the function the stub (or lea) reaches
  bool symbols_ok;
};

const Form kForms[] = {
    {"LeaOfMain", false, "main", true},
    {"LeaOfStubThatJumpsToMain", true, "main", true},
    {"LeaOfStubThatJumpsElsewhere", true, "TailCaller", false},
};

// The entry code as the reader decodes it, and the fill after it.
struct EntryCode {
  uint64_t mov_main = 0;  // `mov $main,%eax`, 6 bytes
  uint64_t got = 0;       // what %ebx holds after `call thunk; add $N,%ebx`
  uint64_t fill = 0;      // 5 bytes of no-operation fill after the entry code
};

std::optional<EntryCode> entry_code_of(const std::string& path, uint64_t main) {
  groundtruth::ElfFile file(path);
  groundtruth::Decoder decoder(groundtruth::Arch::i386);
  uint64_t entry = file.header().e_entry;
  auto code = decoder.decode(file.bytes_at_address(entry, 160, "entry"), entry);
  EntryCode e;
  for (size_t i = 0; i < code.size(); ++i) {
    const auto& in = code[i];
    if (e.got == 0 && in.is_call && i + 1 < code.size() && code[i + 1].op == groundtruth::Opcode::add) {
      e.got = in.next() + static_cast<uint64_t>(code[i + 1].ops[1].imm);
    }
    if (in.op == groundtruth::Opcode::mov && in.size == 6 && in.ops.size() == 2 &&
        in.ops[1].kind == groundtruth::Operand::Kind::imm && static_cast<uint64_t>(in.ops[1].imm) == main) {
      e.mov_main = in.address;
    }
    if (e.mov_main != 0 && in.is_fill && in.size >= 2 && i + 2 < code.size() && code[i + 1].is_fill &&
        code[i + 2].is_fill && e.fill == 0) {
      e.fill = in.address;
    }
  }
  if (e.mov_main == 0 || e.got == 0 || e.fill == 0) return std::nullopt;
  return e;
}

class NewerEntryCode : public testing::TestWithParam<std::tuple<Deliverable, Form>> {};

TEST_P(NewerEntryCode, HandsOverWhatTheCodeComputes) {
  const auto& [d, form] = GetParam();
  const std::string& name = d.name;
  const std::string& path = d.path;
  groundtruth::Facts facts = groundtruth::read_facts(path, std::nullopt);
  const groundtruth::Function* main = facts.function(groundtruth::SampleFunction::main);
  auto stub_target = groundtruth::sample_function_named(form.stub_target);
  ASSERT_TRUE(stub_target.has_value()) << form.stub_target;
  const groundtruth::Function* reached = facts.function(*stub_target);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(reached, nullptr);
  auto entry = entry_code_of(path, main->start);
  if (!entry) GTEST_SKIP() << name << ": its entry code is not the `mov $main,%eax` form this test rewrites";

  ElfImage image(path);
  uint64_t lea_target = reached->start;
  if (form.through_stub) {
    // jmp rel32 in the fill.
    uint64_t at = image.file_offset_of(entry->fill);
    image.set_byte(at, 0xe9);
    image.set_word(at + 1, reached->start - (entry->fill + 5), 4);
    lea_target = entry->fill;
  }
  // lea disp32(%ebx),%eax
  uint64_t at = image.file_offset_of(entry->mov_main);
  image.set_byte(at, 0x8d);
  image.set_byte(at + 1, 0x83);
  image.set_word(at + 2, lea_target - entry->got, 4);
  ScratchFolder scratch;
  groundtruth::Facts changed = groundtruth::read_facts(image.write(scratch.path(form.name)), std::nullopt);
  ASSERT_TRUE(changed.main_from_entry().has_value());
  EXPECT_EQ(*changed.main_from_entry(), reached->start);
  int symbols_lines = 0;
  for (const auto& line : groundtruth::check_all(changed)) {
    if (line.property != "symbols") continue;
    ++symbols_lines;
    EXPECT_EQ(line.result.ok, form.symbols_ok) << line.result.found;
  }
  EXPECT_EQ(symbols_lines, 1) << "the check reports the symbols property once";
}

INSTANTIATE_TEST_SUITE_P(I386Deliverables, NewerEntryCode,
                         testing::Combine(testing::ValuesIn(deliverables({.processor = Processor::i386})),
                                          testing::ValuesIn(kForms)),
                         [](const auto& info) {
                           return test_name(std::get<0>(info.param).name + "_" + std::get<1>(info.param).name);
                         });

}  // namespace
}  // namespace sample_test
