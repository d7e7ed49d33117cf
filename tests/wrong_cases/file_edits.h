// The pieces that the file edits of the wrong cases (FileEdit rows,
// wrong_case.h) are made of: the deliverables they start from; a changed
// copy checked alone or with its twin, or under its own name, a copy under
// another deliverable's name, a file checked as another deliverable; and the
// changes to the code that more than one property's table, or another test,
// makes (loader_edits.h: those to what the loader reads).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "deliverables.h"
#include "elf_image.h"
#include "read_facts.h"

namespace sample_test {

// The deliverables the wrong files are made from.
extern const Deliverable& kDyn32;
extern const Deliverable& kStatic32;
extern const Deliverable& kDyn64;
extern const Deliverable& kReduced64;

// What a FileEdit row makes: the file written under `out`, and the
// arguments after "check".
using MakeFile = std::function<std::vector<std::string>(const std::string& out)>;

// A copy of `d` changed by `change`, checked alone.
MakeFile wrong(const Deliverable& d, std::function<void(ElfImage&)> change);
// A copy of the stripped `d` and of its twin, both changed by `change`,
// checked together: the twin adds names, never a kinder verdict.
MakeFile wrong_with_twin(const Deliverable& d, std::function<void(ElfImage&)> change);
// A copy of `d` changed by `change`, in the folder `out` under `d`'s own
// name, so that it is checked as `d`; a stripped `d` is checked with its
// twin, and where the change reaches .text with a copy of the twin changed
// alike (a twin holds the same code as its stripped file).
MakeFile wrong_under_its_name(const Deliverable& d, std::function<void(ElfImage&)> change);
// An unchanged copy of `file`, put in a folder of its own under the name of `as`.
MakeFile named_as(const std::string& file, const Deliverable& as);
// A file checked as a deliverable it is not.
MakeFile checked_as(const std::string& file, const Deliverable& as);

// .text's type made SHT_NULL: the file keeps its bytes, but no longer
// holds them as a section with contents.
void make_text_inactive(ElfImage& image);

// The function of the deliverable's truth, or a throw.
const groundtruth::Function& function_of(const groundtruth::Facts& truth, groundtruth::SampleFunction name);

// Every absolute reference of DataInText to number, as a displacement or an
// immediate (both an instruction's last four bytes), made one to `to`.
// Throws when DataInText makes none.
void point_number_references_at(ElfImage& image, const groundtruth::Facts& truth, uint64_t to);

// main's calls of TailCaller and TailCallHardCaller swapped (each call's
// rel32, its last four bytes, pointed at the other). Throws unless main
// calls each once.
void swap_main_tail_caller_calls(ElfImage& image, const groundtruth::Facts& truth);

// The code of a run of whole instructions of `fn`, after its first, that
// transfer no control, that no jump enters after their first, and whose
// sizes add up to `size`, replaced by `code(address of the run)`; when
// `within_block`, more code of the same block follows the run. Throws when
// `fn` has no such run.
void overwrite_instructions(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                            size_t size, const std::function<std::vector<uint8_t>(uint64_t)>& code,
                            bool within_block = false);

// `code` in place of a run of whole instructions of `fn` (after its first)
// that move no control and that more code of the same block follows.
// Throws when `fn` has no such run of `code`'s size.
void put_in_block(ElfImage& image, const groundtruth::Facts& truth, const groundtruth::Function& fn,
                  const std::vector<uint8_t>& code);

}  // namespace sample_test
