// What a tool's list is scored as: its category (function starts, ranges,
// instruction starts, basic blocks, control-flow edges, jump tables, call
// edges, non-returning functions), the scope it is scored in, and the marks
// an item can carry for code after a call that never returns.
#pragma once

#include <cstdint>

namespace groundtruth {

enum class ScoreCategory { starts, ranges, instructions, blocks, cfg_edges, jump_tables, edges, non_returning };
constexpr ScoreCategory kScoreCategories[] = {
    ScoreCategory::starts,    ScoreCategory::ranges,      ScoreCategory::instructions, ScoreCategory::blocks,
    ScoreCategory::cfg_edges, ScoreCategory::jump_tables, ScoreCategory::edges,        ScoreCategory::non_returning};

// What starts and ranges are scored against: the program's functions, or
// every function of the file's executable sections (Facts::file_functions).
// The other categories are the program's alone.
enum class ScoreScope { program, file };
const char* to_string(ScoreScope scope);  // "program", "file"

// Where an item lies in code that runs only after a call that never returns
// (AfterNoReturn in facts.h): there to a sound analysis as well, or by the
// program's run-time truth alone. For non-returning functions, `run_time`
// marks those that keep a return path the program never takes.
enum class NoReturnClass : uint8_t { none, sound, run_time };

// Which functions never return, and so what code after their calls is.
// run_time: the program's run-time truth; every function that never comes
// back to its caller on the arguments the program gives it, and the code
// after its calls there all the same (the function's bytes hold it), marked.
// sound: what a sound analysis of the code can show; only the functions with
// no path to a return never return, and the code after their calls is not
// reached: neither missed when not listed nor false when listed.
enum class ScoreReading : uint8_t { run_time, sound };
const char* to_string(ScoreReading reading);  // "run-time", "sound"

}  // namespace groundtruth
