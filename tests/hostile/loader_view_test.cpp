// What the kernel and the dynamic loader read of files that hold no wrong
// case of one line: the i386 PLT in its position-independent form, whose
// imports must be named as the absolute form's are, and PT_INTERP at the
// kernel's bound and one byte past it. (The wrong files of the loader's
// view, each failing one property with its line, are rows of the
// property tables in tests/wrong_cases.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "deliverables.h"
#include "elf_image.h"
#include "loader_edits.h"
#include "process_run.h"
#include "scratch_folder.h"
#include "whole_output.h"

// A namespace of its own: the folder's test files compile as one unit.
namespace sample_test::loader_view {
namespace {

namespace fs = std::filesystem;

const Deliverable& kDynamic32 = deliverable(kI386Dynamic);

// The i386 PLT's position-independent form names the imports as the
// absolute form does: every property holds.
TEST(PositionIndependentPlt, NamesTheImportsItJumpsTo) {
  ElfImage image(kDynamic32.path);
  make_plt_position_independent(image);
  fs::path folder = fs::path(process_scratch().path("position-independent-plt"));
  fs::create_directories(folder);
  ProcessRun run = run_process({GROUNDTRUTH, "check", image.write((folder / kDynamic32.name).string())});
  EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES));
  EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("the entry code hands main to __libc_start_main"), std::string::npos) << run.out;
}

// PT_INTERP of exactly as many bytes as the kernel takes (PATH_MAX, its
// last a NUL) is read; one byte more, and the kernel refuses the file. (The
// .interp section header, left as it was, is named at both sizes.)
TEST(InterpreterBound, FourThousandNinetySixBytesAreReadOneMoreRefused) {
  for (uint64_t size : {uint64_t{4096}, uint64_t{4097}}) {
    SCOPED_TRACE(size);
    ElfImage image(kDynamic32.path);
    const auto all = image.segments();
    for (size_t k = 0; k < all.size(); ++k) {
      if (all[k].p_type != PT_INTERP) continue;
      image.set_segment(k, kSegmentFileSize, size);
      image.set_byte(all[k].p_offset + size - 1, 0);
    }
    fs::path folder = fs::path(process_scratch().path("interp-" + std::to_string(size)));
    fs::create_directories(folder);
    ProcessRun run = run_process({GROUNDTRUTH, "check", image.write((folder / kDynamic32.name).string())});
    EXPECT_TRUE(is_expected_output(run, EXPECTED_HOSTILE_OUTCOMES, std::to_string(size)));
    EXPECT_EQ(run.err, "");
    std::string linking;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
      if (line.find(" linking: ") != std::string::npos) linking = line;
    EXPECT_EQ(linking.rfind("FAIL linking: ", 0), 0u) << linking;
    EXPECT_NE(linking.find("is not what PT_INTERP gives the loader (" + std::to_string(size) + " bytes"), std::string::npos)
        << linking;
    const bool refused = linking.find("PT_INTERP's " + std::to_string(size) + " bytes are not 2 to 4096") != std::string::npos;
    EXPECT_EQ(refused, size == 4097) << linking;
    EXPECT_EQ(linking.find("do not end in a NUL byte"), std::string::npos) << linking;
  }
}

}  // namespace
}  // namespace sample_test::loader_view
