#include "wrong_files.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "deliverables.h"
#include "elf_image.h"
#include "read_facts.h"

namespace sample_test {
namespace {

namespace fs = std::filesystem;

// The deliverables the wrong files are made from.
const Deliverable& kDyn32 = deliverable({.processor = Processor::i386, .linking = Linking::dynamically});
const Deliverable& kStatic32 = deliverable({.processor = Processor::i386, .linking = Linking::statically});
const Deliverable& kDyn64 =
    deliverable({.processor = Processor::x86_64, .linking = Linking::dynamically, .stripped = true});
const Deliverable& kReduced64 = deliverable({.reduced = true});

using F = groundtruth::SampleFunction;

const ElfField kSectionType = SAMPLE_ELF_FIELD(Shdr, sh_type);
const ElfField kSegmentOffset = SAMPLE_ELF_FIELD(Phdr, p_offset);
const ElfField kSegmentAddress = SAMPLE_ELF_FIELD(Phdr, p_vaddr);
const ElfField kSegmentPhysicalAddress = SAMPLE_ELF_FIELD(Phdr, p_paddr);

// The index of the first program header of `type` whose flags hold `flags`.
size_t segment_index(const ElfImage& image, uint32_t type, uint32_t flags) {
  auto all = image.segments();
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].p_type == type && (all[i].p_flags & flags) == flags) return i;
  }
  throw std::runtime_error("no such program header");
}

// A copy of `d` changed by `change`, checked alone.
std::function<std::vector<std::string>(const std::string&)> wrong(const Deliverable& d,
                                                                  std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(d.path);
    change(image);
    return std::vector<std::string>{image.write(out)};
  };
}

// A copy of the stripped `d` and of its twin, both changed by `change`,
// checked together: the twin adds names, never a kinder verdict.
std::function<std::vector<std::string>(const std::string&)> wrong_with_twin(const Deliverable& d,
                                                                            std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(d.path);
    change(image);
    ElfImage twin(*d.twin);
    change(twin);
    return std::vector<std::string>{image.write(out), "--symbols", twin.write(out + ".unstripped")};
  };
}

// DataInText reads 4 bytes past number.
void data_in_text_reads_past_number(ElfImage& image, const Deliverable& d) {
  groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  point_number_references_at(image, truth, truth.number()->address + 4);
}


// The compilers' strings of .comment replaced by `text` alone, the rest of
// the section zero.
// .comment holding `text` alone, moved to unloaded bytes where it does not fit.
void write_long_comment(ElfImage& image, const std::string& text) {
  const ElfField offset = SAMPLE_ELF_FIELD(Shdr, sh_offset), size = SAMPLE_ELF_FIELD(Shdr, sh_size);
  uint64_t at = unloaded_room(image, text.size() + 1);
  for (uint64_t i = 0; i <= text.size(); ++i) image.set_byte(at + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  image.set_section(".comment", offset, at);
  image.set_section(".comment", size, text.size() + 1);
}

void write_comment(ElfImage& image, const std::string& text) {
  const GElf_Shdr comment = image.section(".comment");
  if (text.size() + 1 > comment.sh_size) throw std::runtime_error(".comment is too small for " + text);
  for (uint64_t i = 0; i < comment.sh_size; ++i)
    image.set_byte(comment.sh_offset + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// An unchanged copy of `file`, put in a folder of its own under the name of `as`.
std::function<std::vector<std::string>(const std::string&)> named_as(const std::string& file, const Deliverable& as) {
  return [=](const std::string& out) {
    fs::create_directories(out);
    std::string copy = (fs::path(out) / as.name).string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return std::vector<std::string>{copy};
  };
}

// A file checked as a deliverable it is not.
std::function<std::vector<std::string>(const std::string&)> checked_as(const std::string& file,
                                                                       const Deliverable& as) {
  return [=](const std::string&) { return std::vector<std::string>{file, "--deliverable", as.name}; };
}

// The function of the deliverable's truth, or a throw.
const groundtruth::Function& function_of(const groundtruth::Facts& truth, groundtruth::SampleFunction name) {
  if (const groundtruth::Function* fn = truth.function(name)) return *fn;
  throw std::runtime_error("no function " + groundtruth::name_of(name));
}

// The first conditional jump of `d`'s NonReturnCallTestHard pointed one
// byte into the instruction it goes to (its rel8 or rel32, the jump's last
// bytes).
std::function<void(ElfImage&)> hard_test_branch_into_its_target(const Deliverable& d) {
  return [&d](ElfImage& image) {
    const groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
    const groundtruth::Function& fn = function_of(truth, F::NonReturnCallTestHard);
    for (const auto& in : fn.code) {
      if (!in.is_conditional || !in.target) continue;
      auto to = fn.instruction_at(*in.target);
      if (!to || fn.code[*to].size < 2) continue;
      unsigned width = in.size == 2 ? 1 : 4;
      image.set_word(image.file_offset_of(in.next() - width), *in.target + 1 - in.next(), width);
      return;
    }
    throw std::runtime_error(fn.label() + " has no conditional jump to an instruction of two bytes or more");
  };
}

// The code of a run of whole instructions of `fn`, after its first, that
// transfer no control, that no jump enters after their first, and whose
// sizes add up to `size`, replaced by `code(address of the run)`; when
// `within_block`, more code of the same block follows the run.
void overwrite_instructions(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                            size_t size, const std::function<std::vector<uint8_t>(uint64_t)>& code,
                            bool within_block = false) {
  auto moves_control = [&](size_t k) {
    const auto& in = fn.code[k];
    return in.is_call || in.is_jump || in.is_return || in.stops;
  };
  for (size_t first = 1; first < fn.code.size(); ++first) {
    size_t bytes = 0;
    for (size_t k = first; k < fn.code.size() && bytes < size; ++k) {
      if (moves_control(k) || (k > first && truth.is_jump_target(fn.code[k].address))) break;
      bytes += fn.code[k].size;
      if (bytes != size) continue;
      bool more = k + 1 < fn.code.size() && !moves_control(k + 1) && !truth.is_jump_target(fn.code[k + 1].address);
      if (within_block && !more) break;
      const uint64_t at = fn.code[first].address;
      const std::vector<uint8_t> bytes_at = code(at);
      for (size_t i = 0; i < bytes_at.size(); ++i) image.set_byte(image.file_offset_of(at) + i, bytes_at[i]);
      return;
    }
  }
  throw std::runtime_error(fn.label() + " has no run of plain instructions of " + std::to_string(size) + " bytes");
}

// A direct call of `to` in place of plain instructions of `fn`.
void add_call(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn, uint64_t to) {
  overwrite_instructions(image, truth, fn, 5, [&](uint64_t at) {
    const auto rel = static_cast<uint32_t>(to - (at + 5));
    return std::vector<uint8_t>{0xe8, uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)};
  });
}

// TailCallee's call of printf made a call of the byte after printf's start
// (the call's rel32, its last four bytes).
void call_one_byte_past_printf(ElfImage& image, const Deliverable& d) {
  const groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  for (const auto& t : function_of(truth, F::TailCallee).transfers) {
    if (t.library != "printf" || t.by_jump) continue;
    const uint64_t next = t.at + 5;
    image.set_word(image.file_offset_of(next - 4), static_cast<uint32_t>(t.target + 1 - next), 4);
    return;
  }
  throw std::runtime_error("TailCallee does not call printf");
}

// The symbols `a` and `b` of .symtab given each other's value and size.
void swap_function_symbols(ElfImage& image, const std::string& a, const std::string& b) {
  const ElfField value = SAMPLE_ELF_FIELD(Sym, st_value);
  const ElfField size = SAMPLE_ELF_FIELD(Sym, st_size);
  const GElf_Sym first = image.symbol(".symtab", a);
  const GElf_Sym second = image.symbol(".symtab", b);
  image.set(image.symbol_at(".symtab", a), value, second.st_value);
  image.set(image.symbol_at(".symtab", a), size, second.st_size);
  image.set(image.symbol_at(".symtab", b), value, first.st_value);
  image.set(image.symbol_at(".symtab", b), size, first.st_size);
}

// The symbols check's words for two functions whose symbols name each
// other, the lower address first.
std::string code_names_otherwise(const Deliverable& d, groundtruth::SampleFunction low, groundtruth::SampleFunction high) {
  const groundtruth::Facts truth = groundtruth::read_facts(d.path, d.twin);
  auto says = [&](groundtruth::SampleFunction is, groundtruth::SampleFunction named) {
    std::ostringstream out;
    out << "the code makes the function at 0x" << std::hex << function_of(truth, is).start << " "
        << groundtruth::name_of(is) << ", its symbol names " << groundtruth::name_of(named);
    return out.str();
  };
  return says(low, high) + "; " + says(high, low);
}

}  // namespace

void put_in_block(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                  const std::vector<uint8_t>& code) {
  overwrite_instructions(image, truth, fn, code.size(), [&](uint64_t) { return code; }, true);
}

void swap_main_tail_caller_calls(ElfImage& image, const groundtruth::Facts& truth) {
  using F = groundtruth::SampleFunction;
  const groundtruth::Function* main = truth.function(F::main);
  const groundtruth::Function* easy = truth.function(F::TailCaller);
  const groundtruth::Function* hard = truth.function(F::TailCallHardCaller);
  int changed = 0;
  for (const auto& in : main->code) {
    if (!in.is_call || !in.target || (*in.target != easy->start && *in.target != hard->start)) continue;
    uint64_t other = *in.target == easy->start ? hard->start : easy->start;
    image.set_word(image.file_offset_of(in.next() - 4), static_cast<uint32_t>(other - in.next()), 4);
    ++changed;
  }
  if (changed != 2) throw std::runtime_error("main does not call each tail caller once");
}

void point_number_references_at(ElfImage& image, const groundtruth::Facts& truth, uint64_t to) {
  const groundtruth::Function* data = truth.function(groundtruth::SampleFunction::DataInText);
  int changed = 0;
  for (const auto& in : data->code) {
    for (const auto& op : in.ops) {
      bool by_disp = op.kind == groundtruth::Operand::Kind::mem && op.base == groundtruth::Reg::none &&
                     truth.file().address(op.disp) == truth.number()->address;
      bool by_imm = op.kind == groundtruth::Operand::Kind::imm && truth.file().address(op.imm) == truth.number()->address;
      if (!by_disp && !by_imm) continue;
      image.set_word(image.file_offset_of(in.next() - 4), to, 4);
      ++changed;
    }
  }
  if (changed == 0) throw std::runtime_error("DataInText reads no absolute address");
}

std::vector<WrongFile> wrong_files() {
  return {
      // processor: files under a deliverable's name, or checked as one, that
      // are another.
      {"I386FileNamedX86_64", named_as(kDyn32.path, kDyn64), "processor", "expected x86-64 for " + kDyn64.name},
      {"FullFileCheckedAsReduced",
       [](const std::string&) {
         return std::vector<std::string>{kDyn64.path, "--symbols", *kDyn64.twin, "--deliverable", kReduced64.name};
       },
       "processor", "expected the reduced variant"},

      // compiler: the file says another compiler made it than the one whose
      // settings the build recorded, or names none; the twin, kept as built,
      // does not make the stripped file's verdict kinder.
      {"CommentNamesTwoClangs",
       wrong(kDyn32, [](ElfImage& i) { write_long_comment(i, std::string("clang version 16\0clang version 14", 33)); }),
       "compiler", "clang 16, 14 in .comment: more than one clang compiled the program"},
      {"CommentNamesNoCompiler", wrong(kStatic32, [](ElfImage& i) { write_comment(i, "Linker: LLD 14.0.6"); }),
       "compiler", "neither GCC nor clang named (.comment)"},

      // loadable: the loader would run other bytes than .text's, or refuse the file.
      {"CodeSegmentMapsAnotherPage",
       wrong(kDyn32,
             [](ElfImage& i) {
               size_t x = segment_index(i, PT_LOAD, PF_X);
               i.set_segment(x, kSegmentOffset, i.segments()[x].p_offset + 0x1000);
             }),
       "loadable", "maps file offset"},
      {"TwoLoadSegmentsAtOneAddress",
       wrong(kStatic32,
             [](ElfImage& i) {
               size_t x = segment_index(i, PT_LOAD, PF_X);
               size_t w = segment_index(i, PT_LOAD, PF_W);
               i.set_segment(w, kSegmentAddress, i.segments()[x].p_vaddr);
               i.set_segment(w, kSegmentPhysicalAddress, i.segments()[x].p_paddr);
             }),
       "loadable", "overlap in memory"},
      {"TextSectionInactive", wrong(kDyn32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }),
       "loadable", ".text is neither SHT_PROGBITS"},

      // linking: a file under a deliverable's name, or checked as one, linked the other way.
      {"DynamicFileNamedStatic", named_as(kDyn32.path, kStatic32), "linking",
       "expected static for " + kStatic32.name},
      {"StaticFileCheckedAsDynamic", checked_as(kStatic32.path, kDyn32), "linking",
       "expected dynamic for " + kDyn32.name + " (--deliverable)"},

      // symbols: .text inactive, so no symbol lies in the code; a file with a
      // symbol table checked as a stripped deliverable, and the other way round.
      {"TextSectionInactiveSymbolsNotInCode",
       wrong(kStatic32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }), "symbols",
       ".text is not the active code section"},
      {"UnstrippedTwinCheckedAsTheStrippedFile", checked_as(*kDyn64.twin, kDyn64), "symbols",
       "the file has a symbol table"},
      {"StrippedFileNamedI386", named_as(kReduced64.path, kStatic32), "symbols", "expected its symbols kept"},
      // The code's structure is held against a kept symbol table too: main's
      // calls in another order than its source's.
      {"I386MainCallsTheTailCallersSwapped",
       wrong(kStatic32,
             [](ElfImage& i) { swap_main_tail_caller_calls(i, groundtruth::read_facts(kStatic32.path, kStatic32.twin)); }), "symbols",
       "which the sample's TailCallee does not"},

      // The symbols of TailCallee and DataInText swapped, the table's order
      // of the two as it was: each function the code's structure names
      // otherwise, in address order.
      {"I386TailCalleeAndDataInTextSymbolsSwapped",
       wrong(kDyn32, [](ElfImage& i) { swap_function_symbols(i, "TailCallee", "DataInText"); }), "symbols",
       code_names_otherwise(kDyn32, F::TailCallee, F::DataInText)},

      // layout: MainSymbolOverItsFill (hostile_file_test.cpp) grows main's
      // symbol over the fill after it, in each deliverable with symbols.

      // number: .text inactive, so number lies in no active code section.
      {"TextSectionInactiveNumberNotInCode",
       wrong(kStatic32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }), "number",
       "not in the active code section .text"},
      // DataInText reads 4 bytes past number, in the file and twin alike: a
      // fault of the code, judged as such, alone and with the twin (the
      // twin's number is the link's own).
      {"DataInTextReadsPastNumber", wrong(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); }),
       "number", "is not on 16 bytes"},
      {"DataInTextReadsPastNumberWithTwin",
       wrong_with_twin(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); }), "number",
       "DataInText does not read number through its absolute address"},

      // targets: NonReturnCallTestHard's test of a < 10, a branch main's
      // arguments (above 100) never take, sent one byte into the
      // instruction it went to; alone, and in the stripped file with its twin.
      {"BranchIntoAnInstructionOnAPathNeverTaken", wrong(kDyn32, hard_test_branch_into_its_target(kDyn32)), "targets",
       "inside NonReturnCallTestHard's instruction at"},
      {"BranchIntoAnInstructionWithTwin", wrong_with_twin(kDyn64, hard_test_branch_into_its_target(kDyn64)), "targets",
       "inside NonReturnCallTestHard's instruction at"},

      // The reduced variant's TailCallee calls one byte into printf, which
      // no other property looks at in that variant.
      {"ReducedCallsOneByteIntoPrintf", wrong(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); }),
       "targets", "outside the program, where no C library entry or function starts"},
      {"ReducedCallsOneByteIntoPrintfWithTwin",
       wrong_with_twin(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); }), "targets",
       "outside the program, where no C library entry or function starts"},

      // no-copied-bodies: calls the source does not make, on any path.
      {"SelfCall",
       wrong(kDyn32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
               const groundtruth::Function& fn = function_of(truth, F::NonReturnCall1);
               add_call(i, truth, fn, fn.start);
             }),
       "no-copied-bodies", "unexpected call or jump NonReturnCall1->NonReturnCall1"},
      {"CallIntoItsOwnMiddle",
       wrong(kStatic32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kStatic32.path, kStatic32.twin);
               const groundtruth::Function& fn = function_of(truth, F::TailCallee);
               add_call(i, truth, fn, fn.code.at(1).address);
             }),
       "no-copied-bodies", "TailCallee calls into the middle of TailCallee"},
      {"IndirectCall",
       wrong(kDyn32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
               put_in_block(i, truth, function_of(truth, F::TailCallee), {0xff, 0xd0});  // call *%eax
             }),
       "no-copied-bodies", "TailCallee has an indirect call at"},
  };
}

}  // namespace sample_test
