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
      {"I386FileNamedX86_64", named_as(kDyn32.path, kDyn64), "processor",
       R"line(FAIL processor: 32-bit ELF for i386, full variant; )line"
       R"line(expected x86-64 for sample-x86_64-dynamic (file name))line"},
      {"FullFileCheckedAsReduced",
       [](const std::string&) {
         return std::vector<std::string>{kDyn64.path, "--symbols", *kDyn64.twin, "--deliverable", kReduced64.name};
       },
       "processor",
       R"line(FAIL processor: 64-bit ELF for x86-64, full variant; )line"
       R"line(expected the reduced variant for sample-x86_64-reduced-static (--deliverable))line"},

      // compiler: the file says another compiler made it than the one whose
      // settings the build recorded, or names none; the twin, kept as built,
      // does not make the stripped file's verdict kinder.
      {"CommentNamesTwoClangs",
       wrong(kDyn32, [](ElfImage& i) { write_comment(i, std::string("clang version 16\0clang version 14", 33)); }),
       "compiler",
       R"line(FAIL compiler: clang 16, 14 in .comment: more than one clang compiled the program)line"},
      {"CommentNamesNoCompiler", wrong(kStatic32, [](ElfImage& i) { write_comment(i, "Linker: LLD 14.0.6"); }),
       "compiler",
       R"line(FAIL compiler: neither GCC nor clang named (.comment))line"},

      // loadable: the loader would run other bytes than .text's, or refuse the file.
      {"CodeSegmentMapsAnotherPage",
       wrong(kDyn32,
             [](ElfImage& i) {
               size_t x = segment_index(i, PT_LOAD, PF_X);
               i.set_segment(x, kSegmentOffset, i.segments()[x].p_offset + 0x1000);
             }),
       "loadable",
       R"line(FAIL loadable: the load segment at 0x8049000 maps file offset 0x2070 to .text's address 0x8049070, but .text's bytes are at file offset 0x1070; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2000 to .init's address 0x8049000, but .init's bytes are at file offset 0x1000; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2020 to .plt's address 0x8049020, but .plt's bytes are at file offset 0x1020; )line"
       R"line(the load segment at 0x8049000 maps file offset 0x2574 to .fini's address 0x8049574, but .fini's bytes are at file offset 0x1574; )line"
       R"line(at 0x8049180, in main, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2180, not the byte of file offset 0x1180 that .text holds there; )line"
       R"line(at 0x8049280, in SwitchStatement, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2280, not the byte of file offset 0x1280 that .text holds there; )line"
       R"line(at 0x80492f0, in VariableNumberArgs, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x22f0, not the byte of file offset 0x12f0 that .text holds there; )line"
       R"line(at 0x8049350, in NonReturnCall1, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2350, not the byte of file offset 0x1350 that .text holds there; )line"
       R"line(at 0x8049380, in NonReturnCall2, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2380, not the byte of file offset 0x1380 that .text holds there; )line"
       R"line(at 0x80493b0, in NonReturnCallTestHard, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x23b0, not the byte of file offset 0x13b0 that .text holds there; )line"
       R"line(at 0x8049400, in NonReturnCallTestEasy, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2400, not the byte of file offset 0x1400 that .text holds there; )line"
       R"line(at 0x8049430, in TailCallHardCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2430, not the byte of file offset 0x1430 that .text holds there; )line"
       R"line(at 0x8049490, in TailCallHardCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2490, not the byte of file offset 0x1490 that .text holds there; )line"
       R"line(at 0x80494c0, in TailCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x24c0, not the byte of file offset 0x14c0 that .text holds there; )line"
       R"line(at 0x80494f0, in TailCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x24f0, not the byte of file offset 0x14f0 that .text holds there; )line"
       R"line(at 0x8049520, in DataInText, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2520, not the byte of file offset 0x1520 that .text holds there; )line"
       R"line(at 0x8049560, in number, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0x2560, not the byte of file offset 0x1560 that .text holds there)line"},
      {"TwoLoadSegmentsAtOneAddress",
       wrong(kStatic32,
             [](ElfImage& i) {
               size_t x = segment_index(i, PT_LOAD, PF_X);
               size_t w = segment_index(i, PT_LOAD, PF_W);
               i.set_segment(w, kSegmentAddress, i.segments()[x].p_vaddr);
               i.set_segment(w, kSegmentPhysicalAddress, i.segments()[x].p_paddr);
             }),
       "loadable",
       R"line(FAIL loadable: the load segment at 0x8049000, which holds .text, is not executable; )line"
       R"line(the load segment at 0x8049000 maps file offset 0xbfc8c to .text's address 0x80490a0, but .text's bytes are at file offset 0x10a0; )line"
       R"line(.text at 0x80490a0-0x80d2150 runs past the 0x36cc file bytes of the load segment at 0x8049000; )line"
       R"line(at 0x8049730, in main, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc031c, not the byte of file offset 0x1730 that .text holds there; )line"
       R"line(at 0x8049830, in SwitchStatement, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc041c, not the byte of file offset 0x1830 that .text holds there; )line"
       R"line(at 0x80498a0, in VariableNumberArgs, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc048c, not the byte of file offset 0x18a0 that .text holds there; )line"
       R"line(at 0x8049900, in NonReturnCall1, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc04ec, not the byte of file offset 0x1900 that .text holds there; )line"
       R"line(at 0x8049930, in NonReturnCall2, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc051c, not the byte of file offset 0x1930 that .text holds there; )line"
       R"line(at 0x8049960, in NonReturnCallTestHard, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc054c, not the byte of file offset 0x1960 that .text holds there; )line"
       R"line(at 0x80499b0, in NonReturnCallTestEasy, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc059c, not the byte of file offset 0x19b0 that .text holds there; )line"
       R"line(at 0x80499e0, in TailCallHardCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc05cc, not the byte of file offset 0x19e0 that .text holds there; )line"
       R"line(at 0x8049a40, in TailCallHardCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc062c, not the byte of file offset 0x1a40 that .text holds there; )line"
       R"line(at 0x8049a70, in TailCallee, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc065c, not the byte of file offset 0x1a70 that .text holds there; )line"
       R"line(at 0x8049aa0, in TailCaller, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc068c, not the byte of file offset 0x1aa0 that .text holds there; )line"
       R"line(at 0x8049ad0, in DataInText, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc06bc, not the byte of file offset 0x1ad0 that .text holds there; )line"
       R"line(at 0x8049b10, in number, the load segment at 0x8049000, which the kernel maps there last, leaves the byte of file offset 0xc06fc, not the byte of file offset 0x1b10 that .text holds there; )line"
       R"line(the load segment at 0x8049000 maps file offset 0xbfbec, at another place in its page than its address: the kernel refuses to map it; )line"
       R"line(the load segments at 0x8049000-0x80d2d04 and 0x8049000-0x804f4c4 overlap in memory)line"},
      {"TextSectionInactive", wrong(kDyn32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }),
       "loadable",
       R"line(FAIL loadable: .text is neither SHT_PROGBITS nor SHT_NOBITS)line"},

      // linking: a file under a deliverable's name, or checked as one, linked the other way.
      {"DynamicFileNamedStatic", named_as(kDyn32.path, kStatic32), "linking",
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(expected static for sample-i386-static (file name))line"},
      {"StaticFileCheckedAsDynamic", checked_as(kStatic32.path, kDyn32), "linking",
       R"line(FAIL linking: static: no interpreter, nothing needed; )line"
       R"line(expected dynamic for sample-i386-dynamic (--deliverable))line"},

      // symbols: .text inactive, so no symbol lies in the code; a file with a
      // symbol table checked as a stripped deliverable, and the other way round.
      {"TextSectionInactiveSymbolsNotInCode",
       wrong(kStatic32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }), "symbols",
       R"line(FAIL symbols: .text is not the active code section)line"},
      {"UnstrippedTwinCheckedAsTheStrippedFile", checked_as(*kDyn64.twin, kDyn64), "symbols",
       R"line(FAIL symbols: the file has a symbol table (.symtab))line"},
      {"StrippedFileNamedI386", named_as(kReduced64.path, kStatic32), "symbols",
       R"line(FAIL symbols: the file has no symbol table (.symtab), expected its symbols kept; )line"
       R"line(main listed 0 times; )line"
       R"line(SwitchStatement listed 0 times; )line"
       R"line(NonReturnCall1 listed 0 times; )line"
       R"line(NonReturnCall2 listed 0 times; )line"
       R"line(NonReturnCallTestHard listed 0 times; )line"
       R"line(NonReturnCallTestEasy listed 0 times; )line"
       R"line(TailCallee listed 0 times; )line"
       R"line(TailCaller listed 0 times; )line"
       R"line(DataInText listed 0 times; )line"
       R"line(number listed 0 times; )line"
       R"line(file symbols of the program: )line"},
      // The code's structure is held against a kept symbol table too: main's
      // calls in another order than its source's.
      {"I386MainCallsTheTailCallersSwapped",
       wrong(kStatic32,
             [](ElfImage& i) { swap_main_tail_caller_calls(i, groundtruth::read_facts(kStatic32.path, kStatic32.twin)); }), "symbols",
       R"line(FAIL symbols: TailCallee reaches TailCaller, which the sample's TailCallee does not)line"},

      // The symbols of TailCallee and DataInText swapped, the table's order
      // of the two as it was: each function the code's structure names
      // otherwise, in address order.
      {"I386TailCalleeAndDataInTextSymbolsSwapped",
       wrong(kDyn32, [](ElfImage& i) { swap_function_symbols(i, "TailCallee", "DataInText"); }), "symbols",
       R"line(FAIL symbols: the code makes the function at 0x80494c0 TailCallee, its symbol names DataInText; )line"
       R"line(the code makes the function at 0x8049520 DataInText, its symbol names TailCallee)line"},

      // layout: MainSymbolOverItsFill (hostile_file_test.cpp) grows main's
      // symbol over the fill after it, in each deliverable with symbols.

      // number: .text inactive, so number lies in no active code section.
      {"TextSectionInactiveNumberNotInCode",
       wrong(kStatic32, [](ElfImage& i) { i.set_section(".text", kSectionType, SHT_NULL); }), "number",
       R"line(FAIL number: number lies in .text, not in the active code section .text)line"},
      // DataInText reads 4 bytes past number, in the file and twin alike: a
      // fault of the code, judged as such, alone and with the twin (the
      // twin's number is the link's own).
      {"DataInTextReadsPastNumber", wrong(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); }),
       "number",
       R"line(FAIL number: values 43937 17161 26795 35103; )line"
       R"line(number at 0x4014e4 is not on 16 bytes; )line"
       R"line(number at 0x4014e4, first 16-byte boundary after DataInText is 0x4014e0, fill up to 0x4014e0)line"},
      {"DataInTextReadsPastNumberWithTwin",
       wrong_with_twin(kDyn64, [](ElfImage& i) { data_in_text_reads_past_number(i, kDyn64); }), "number",
       R"line(FAIL number: DataInText does not read number through its absolute address)line"},

      // targets: NonReturnCallTestHard's test of a < 10, a branch main's
      // arguments (above 100) never take, sent one byte into the
      // instruction it went to; alone, and in the stripped file with its twin.
      {"BranchIntoAnInstructionOnAPathNeverTaken", wrong(kDyn32, hard_test_branch_into_its_target(kDyn32)), "targets",
       R"line(FAIL targets: NonReturnCallTestHard's jle 0x80493e3 at 0x80493bc goes to 0x80493e3, inside NonReturnCallTestHard's instruction at 0x80493e2 (add eax, 0xa))line"},
      {"BranchIntoAnInstructionWithTwin", wrong_with_twin(kDyn64, hard_test_branch_into_its_target(kDyn64)), "targets",
       R"line(FAIL targets: NonReturnCallTestHard's jle 0x4013ba at 0x401397 goes to 0x4013ba, inside NonReturnCallTestHard's instruction at 0x4013b9 (add edi, 0xa))line"},

      // The reduced variant's TailCallee calls one byte into printf, which
      // no other property looks at in that variant.
      {"ReducedCallsOneByteIntoPrintf", wrong(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); }),
       "targets",
       R"line(FAIL targets: TailCallee's call 0x40a2f1 at 0x4017dc goes to 0x40a2f1, outside the program, where no C library entry or function starts)line"},
      {"ReducedCallsOneByteIntoPrintfWithTwin",
       wrong_with_twin(kReduced64, [](ElfImage& i) { call_one_byte_past_printf(i, kReduced64); }), "targets",
       R"line(FAIL targets: TailCallee's call 0x40a2f1 at 0x4017dc goes to 0x40a2f1, outside the program, where no C library entry or function starts)line"},

      // no-copied-bodies: calls the source does not make, on any path.
      {"SelfCall",
       wrong(kDyn32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
               const groundtruth::Function& fn = function_of(truth, F::NonReturnCall1);
               add_call(i, truth, fn, fn.start);
             }),
       "no-copied-bodies",
       R"line(FAIL no-copied-bodies: unexpected call or jump NonReturnCall1->NonReturnCall1)line"},
      {"CallIntoItsOwnMiddle",
       wrong(kStatic32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kStatic32.path, kStatic32.twin);
               const groundtruth::Function& fn = function_of(truth, F::TailCallee);
               add_call(i, truth, fn, fn.code.at(1).address);
             }),
       "no-copied-bodies",
       R"line(FAIL no-copied-bodies: TailCallee calls into the middle of TailCallee at 0x8049a71)line"},
      {"IndirectCall",
       wrong(kDyn32,
             [](ElfImage& i) {
               groundtruth::Facts truth = groundtruth::read_facts(kDyn32.path, kDyn32.twin);
               put_in_block(i, truth, function_of(truth, F::TailCallee), {0xff, 0xd0});  // call *%eax
             }),
       "no-copied-bodies",
       R"line(FAIL no-copied-bodies: TailCallee has an indirect call at 0x80494c1)line"},
  };
}

}  // namespace sample_test
