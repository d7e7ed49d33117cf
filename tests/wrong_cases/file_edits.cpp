#include "file_edits.h"

#include <cstddef>
#include <filesystem>
#include <stdexcept>

namespace sample_test {
namespace {

namespace fs = std::filesystem;

// The bytes of .text, which a stripped file and its twin must share.
std::vector<uint8_t> text_of(const ElfImage& image) {
  GElf_Shdr text = image.section(".text");
  auto begin = image.bytes().begin() + static_cast<std::ptrdiff_t>(text.sh_offset);
  return {begin, begin + static_cast<std::ptrdiff_t>(text.sh_size)};
}

}  // namespace

const Deliverable& kDyn32 = deliverable({.processor = Processor::i386, .linking = Linking::dynamically});
const Deliverable& kStatic32 = deliverable({.processor = Processor::i386, .linking = Linking::statically});
const Deliverable& kDyn64 =
    deliverable({.processor = Processor::x86_64, .linking = Linking::dynamically, .stripped = true});
const Deliverable& kReduced64 = deliverable({.reduced = true});

MakeFile wrong(const Deliverable& d, std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(d.path);
    change(image);
    return std::vector<std::string>{image.write(out)};
  };
}

MakeFile wrong_with_twin(const Deliverable& d, std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    ElfImage image(d.path);
    change(image);
    ElfImage twin(*d.twin);
    change(twin);
    return std::vector<std::string>{image.write(out), "--symbols", twin.write(out + ".unstripped")};
  };
}

MakeFile wrong_under_its_name(const Deliverable& d, std::function<void(ElfImage&)> change) {
  return [=](const std::string& out) {
    fs::create_directories(out);
    const fs::path copy = fs::path(out) / d.name;
    ElfImage image(d.path);
    const std::vector<uint8_t> text = text_of(image);
    change(image);
    std::vector<std::string> args = {image.write(copy.string())};
    if (!d.twin) return args;
    std::string twin = *d.twin;
    if (text_of(image) != text) {
      ElfImage changed_twin(twin);
      change(changed_twin);
      twin = changed_twin.write(copy.string() + ".unstripped");
    }
    args.insert(args.end(), {"--symbols", twin});
    return args;
  };
}

MakeFile named_as(const std::string& file, const Deliverable& as) {
  return [=](const std::string& out) {
    fs::create_directories(out);
    std::string copy = (fs::path(out) / as.name).string();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    return std::vector<std::string>{copy};
  };
}

MakeFile checked_as(const std::string& file, const Deliverable& as) {
  return [=](const std::string&) { return std::vector<std::string>{file, "--deliverable", as.name}; };
}

void make_text_inactive(ElfImage& image) {
  image.set_section(".text", SAMPLE_ELF_FIELD(Shdr, sh_type), SHT_NULL);
}

const groundtruth::Function& function_of(const groundtruth::Facts& truth, groundtruth::SampleFunction name) {
  if (const groundtruth::Function* fn = truth.function(name)) return *fn;
  throw std::runtime_error("no function " + groundtruth::name_of(name));
}

void overwrite_instructions(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                            size_t size, const std::function<std::vector<uint8_t>(uint64_t)>& code,
                            bool within_block) {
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

}  // namespace sample_test
