// Compiles only when the headers the layers above the reader share (the
// model, the program, the checks, the score and the views) bring in no libelf or
// capstone header: those libraries stay inside the reader and the reading.
#include "check_result.h"
#include "check_table.h"
#include "code_queries.h"
#include "facts.h"
#include "facts_builder.h"
#include "block_graph.h"
#include "graph.h"
#include "manifest.h"
#include "program.h"
#include "promises.h"
#include "properties.h"
#include "reachability.h"
#include "read_facts.h"
#include "category.h"
#include "category_traits.h"
#include "deliverable_folder.h"
#include "diagnoses.h"
#include "list_file.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "locations.h"
#include "score_json.h"
#include "score_report.h"
#include "score_run.h"
#include "score_table.h"
#include "score_walk.h"
#include "truth.h"

#if defined(_GELF_H) || defined(_LIBELF_H) || defined(_ELFUTILS_LIBDW_H) || defined(CAPSTONE_ENGINE_H)
#error "a header above the reader brings in libelf, libdw or capstone"
#endif
