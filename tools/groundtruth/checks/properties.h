// The predicates behind the property table, one per property.
#pragma once

#include <string>

#include "check_result.h"
#include "facts.h"

namespace groundtruth {

// Properties of the ELF structure (file_properties.cpp).
CheckResult check_processor(const Facts& f);
CheckResult check_compiler(const Facts& f);
CheckResult check_fixed_base(const Facts& f);
CheckResult check_loadable(const Facts& f);  // segment_properties.cpp
CheckResult check_linking(const Facts& f);
CheckResult check_imports(const Facts& f);
CheckResult check_symbols(const Facts& f);
CheckResult check_no_debug(const Facts& f);
CheckResult check_call_frames(const Facts& f);

// Placement of the program's pieces (layout_properties.cpp).
CheckResult check_layout(const Facts& f);
CheckResult check_number(const Facts& f);
CheckResult check_separate_pieces(const Facts& f);

// The switch (switch_properties.cpp).
CheckResult check_switch(const Facts& f);
CheckResult check_switch_arguments(const Facts& f);

// Calls and jumps, and the instruction set (call_properties.cpp).
CheckResult check_targets(const Facts& f);
CheckResult check_tail_calls(const Facts& f);
CheckResult check_nonret_calls(const Facts& f);
CheckResult check_exit_calls(const Facts& f);
CheckResult check_no_copied_bodies(const Facts& f);
CheckResult check_cmov(const Facts& f);

}  // namespace groundtruth
