// Where `number` lies when no symbol says so: the table the program's last
// function (DataInText) reads through an absolute address in its own section,
// after its code.
#pragma once

#include <optional>

#include "elf_file.h"
#include "facts.h"

namespace groundtruth {

std::optional<NumberTable> number_from_code(const ElfFile& file, const std::vector<Function>& functions);

}  // namespace groundtruth
