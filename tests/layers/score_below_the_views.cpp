// Compiles against the score layer alone: its headers need nothing of the
// views or the command line above it, only the model below.
#include "category.h"
#include "category_traits.h"
#include "corpus_claims.h"
#include "deliverable_folder.h"
#include "diagnoses.h"
#include "list_file.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "lists_folder.h"
#include "locations.h"
#include "nearest_name.h"
#include "score_run.h"
#include "truth.h"

#if __has_include("score_walk.h") || __has_include("manifest.h") || __has_include("check_table.h")
#error "the score layer sees a layer it may not use"
#endif
