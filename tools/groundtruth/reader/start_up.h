// What runs before main and after it without being called by name: the
// entries the loader runs (DT_INIT, DT_PREINIT_ARRAY, DT_INIT_ARRAY, DT_FINI,
// DT_FINI_ARRAY), those a static file's start-up code runs (its
// .preinit_array, .init_array and .fini_array sections, and the ranges
// __init_array_start and the like bound where a symbol table has them), and
// the resolvers IRELATIVE relocations call at load time. Each array entry is
// read as it stands once the relocations that write it are applied.
#pragma once

#include <vector>

#include "dynamic_tables.h"
#include "loaded_image.h"
#include "loader_view.h"

namespace groundtruth {

std::vector<StartUpEntry> read_start_up(const LoadedImage& image, const DynamicTables& tables,
                                        const std::vector<Relocation>& relocations);

// The static start-up code's ranges as `symbols` bounds them, read from the
// image, each entry not already in `entries`.
void read_start_up_ranges(const ElfFile& symbols, const LoadedImage& image, const std::vector<Relocation>& relocations,
                          std::vector<StartUpEntry>& entries);

}  // namespace groundtruth
