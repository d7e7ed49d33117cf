// The predicates behind the property table, one per property.
#pragma once

#include <string>

#include "checks.h"
#include "facts.h"

namespace groundtruth {

// Properties of the ELF structure (property_checks_file.cpp).
CheckResult check_processor(const Facts& f);
CheckResult check_fixed_base(const Facts& f);
CheckResult check_linking(const Facts& f);
CheckResult check_imports(const Facts& f);
CheckResult check_symbols(const Facts& f);
CheckResult check_no_debug(const Facts& f);
CheckResult check_call_frames(const Facts& f);

// Placement of the program's pieces (property_checks_layout.cpp).
CheckResult check_layout(const Facts& f);
CheckResult check_number(const Facts& f);
CheckResult check_separate_pieces(const Facts& f);

// The switch (property_checks_switch.cpp).
CheckResult check_switch(const Facts& f);
CheckResult check_switch_arguments(const Facts& f);

// Calls and jumps, and the instruction set (property_checks_code.cpp).
CheckResult check_tail_calls(const Facts& f);
CheckResult check_nonret_calls(const Facts& f);
CheckResult check_exit_calls(const Facts& f);
CheckResult check_no_copied_bodies(const Facts& f);
CheckResult check_cmov(const Facts& f);

// Shared by the predicates.
inline CheckResult pass(std::string found) { return {true, std::move(found)}; }
inline CheckResult fail(std::string found) { return {false, std::move(found)}; }
bool functions_named(const Facts& f);
CheckResult names_unknown(const Facts& f);
std::string join(const std::vector<std::string>& items, const std::string& separator = ", ");

}  // namespace groundtruth
