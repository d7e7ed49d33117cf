// Compiles only when the headers the layers above the reader share (the
// model, the program, the checks and the views) bring in no libelf or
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
#include "score_categories.h"
#include "score_diagnoses.h"
#include "score_list.h"
#include "score_report.h"
#include "score_table.h"
#include "score_truth.h"

#if defined(_GELF_H) || defined(_LIBELF_H) || defined(_ELFUTILS_LIBDW_H) || defined(CAPSTONE_ENGINE_H)
#error "a header above the reader brings in libelf, libdw or capstone"
#endif
