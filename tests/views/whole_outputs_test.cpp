// The score report, the score JSON and the call graph for the made-up
// deliverable of synthetic_facts.h, each compared whole with the text it must
// be, so that any changed, added or lost line shows. The lists score every
// category with a hit, a miss or a false item each, and the report's other
// lines: an ignored item, a repeat, a zero-length range and wrong ends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <tuple>
#include <vector>

#include "block_graph.h"
#include "graph.h"
#include "category_traits.h"
#include "diagnoses.h"
#include "list_parsing.h"
#include "list_scoring.h"
#include "score_json.h"
#include "score_report.h"
#include "score_run_of.h"
#include "score_table.h"
#include "synthetic_facts.h"
#include "text.h"

namespace groundtruth {
namespace {

// Scores one small hand-written list per category against the whole program and returns the
// results in the order the lists are written. That order is part of the contract: the text and
// JSON tests expect their sections in it, and two_files picks instructions, blocks and cfg-edges
// as elements 2, 3 and 4. Inserting or moving a list here therefore changes which categories the
// table tests see.
std::vector<CategoryScore> scores_of_fixed_lists(const Facts& facts) {
  // Each text is one item per line, in the shape of its category. The starts list shows how the
  // lines are used: 0x1000 and 0x1040 are hits, 0x1020 lies inside SwitchStatement and is false,
  // the second 0x1000 is a repeat and counts once, and 0x5 is below the scored range and is
  // ignored. Of the four true starts, 0x1010 and 0x1030 are left out on purpose, so the section
  // also has misses.
  const std::pair<ScoreCategory, const char*> lists[] = {
      {ScoreCategory::starts, "0x1000\n0x1020\n0x1040\n0x1000\n0x5\n"},
      {ScoreCategory::ranges, "0x1000 0x1010\n0x1010 0x102d\n0x1040 0x1041\n0x1010 0x1010\n"},
      // Every instruction but 0x1001, which is listed one byte late; and two that are none.
      {ScoreCategory::instructions,
       "0x1000\n0x1002\n0x1006\n0x100b\n0x100c\n0x1010\n0x1014\n0x1017\n0x1019\n0x1020\n0x1025\n0x1027\n"
       "0x102c\n0x1030\n0x1035\n0x1040\n0x1041\n0x100e\n0x1054\n"},
      // One block by its start alone, one ended at the call that never returns, one in number.
      {ScoreCategory::blocks, "0x1000 0x100e\n0x1010\n0x1020 0x1025\n0x1019 0x1020\n0x1050\n"},
      {ScoreCategory::cfg_edges, "0x1000 0x1040\n0x1010 0x1019\n0x1020 0x1025\n0x1027 0x102c # fall-through\n"},
      {ScoreCategory::jump_tables, "0x1019 0x1027 0x1020\n0x1014 0x1020\n"},
      {ScoreCategory::edges, "0x1000 0x1010\n0x1010 0x1000\n0x1000 0x3000\n"},
      {ScoreCategory::non_returning, "0x1040\n0x1000\n"},
  };
  // Filled by push_back, so element i is the score of list i.
  std::vector<CategoryScore> scores;
  // The category chooses the shape the text is parsed in, since the same line means different
  // things: "0x1000 0x1010" is a start and an end among the ranges but a caller and a callee among
  // the edges. No truth or scope is passed to score_list here, and the scores come out in the
  // program scope, as the expected reports show.
  for (const auto& [category, text] : lists)
    scores.push_back(score_list(facts, category, parse_list(text, list_shape(category), false, "list")));
  return scores;
}

// Checks the counts, the ratios and each detail line of the text report for all eight categories.
// The ratios follow from the counts: for starts, 2 hits, 1 false and 2 missed give a precision of
// 2/3, a recall of 2/4 and an F1 of 4/7, printed as 0.6667, 0.5000 and 0.5714.
TEST(WholeOutput, ScoreText) {
  // The same facts give both the truth the lists are scored against and the names and offsets the
  // report prints beside the addresses, so one object is passed to both steps.
  const Facts facts = synthetic_facts();
  // A right start with a wrong end counts twice, as a false item and as a miss: 0x1000 0x1010 is
  // false, 0x1000 0x100e is missed, and the wrong-end line gives the listed end minus the true
  // one, 0x1010 - 0x100e = +2. Function rows need not add up to the totals: of the three false
  // instructions only 0x1002 lies in a function, so main has 1 and the rest have 0. An edge is
  // charged to the function it leaves. F1 is n/a only where a row has no hit, false item or miss.
  EXPECT_EQ(score_report_text(run_of(facts, scores_of_fixed_lists(facts)), {.per_function = true}),
            R"text(scope program: 0x1000..0x1064 (first function start to the end of number)
reading run-time: the non-returning functions are those the program never comes back from when it runs; the code after their calls is scored as the file holds it, and marked

starts:
true positives:  2
false positives: 1
false negatives: 2
precision: 0.6667
recall:    0.5000
F1:        0.5714
ignored (outside the scored range): 1
duplicate lines: 1
missed: 0x1010 SwitchStatement
missed: 0x1030 VariableNumberArgs
false: 0x1020 inside SwitchStatement +0x10

ranges:
true positives:  1
false positives: 2
false negatives: 3
precision: 0.3333
recall:    0.2500
F1:        0.2857
right starts with a wrong end: 2
ignored (outside the scored range): 1
missed: 0x1000 0x100e main
missed: 0x1030 0x1036 VariableNumberArgs
missed: 0x1040 0x1046 NonReturnCall1
false: 0x1000 0x1010 inside main +0x0
false: 0x1040 0x1041 inside NonReturnCall1 +0x0
ignored: 0x1010 0x1010 of no length
wrong end: 0x1000 main listed 0x1010, ends at 0x100e (+2 bytes)
wrong end: 0x1040 NonReturnCall1 listed 0x1041, ends at 0x1046 (-5 bytes)

instructions:
true positives:  16
false positives: 3
false negatives: 1
precision: 0.8421
recall:    0.9412
F1:        0.8889
ignored (outside the scored range): 0
missed: 0x1001 main +0x1
false: 0x1002 inside main +0x2
false: 0x100e in the fill after main
false: 0x1054 in number +0x4
per function:
  main: true positives 4, false positives 1, false negatives 1, F1 0.8000
  SwitchStatement: true positives 8, false positives 0, false negatives 0, F1 1.0000
  VariableNumberArgs: true positives 2, false positives 0, false negatives 0, F1 1.0000
  NonReturnCall1: true positives 2, false positives 0, false negatives 0, F1 1.0000

blocks:
true positives:  3
false positives: 2
false negatives: 5
precision: 0.6000
recall:    0.3750
F1:        0.4615
right starts with a wrong end: 1
ignored (outside the scored range): 0
only after a call that never returns: missed 0, false 1
missed: 0x1020 0x1027 SwitchStatement +0x10
missed: 0x1027 0x102c SwitchStatement +0x17
missed: 0x102c 0x102d SwitchStatement +0x1c
missed: 0x1030 0x1036 VariableNumberArgs +0x0
missed: 0x1040 0x1046 NonReturnCall1 +0x0
false: 0x1020 0x1025 inside SwitchStatement +0x10 (only after a call that never returns)
false: 0x1050 in number +0x0
wrong end: 0x1020 SwitchStatement +0x10 listed 0x1025, ends at 0x1027 (-2 bytes), listed as ending at a call that never returns
per function:
  main: true positives 1, false positives 0, false negatives 0, F1 1.0000
  SwitchStatement: true positives 2, false positives 1, false negatives 3, F1 0.5000
  VariableNumberArgs: true positives 0, false positives 0, false negatives 1, F1 0.0000
  NonReturnCall1: true positives 0, false positives 0, false negatives 1, F1 0.0000

cfg-edges:
true positives:  3
false positives: 1
false negatives: 4
precision: 0.7500
recall:    0.4286
F1:        0.5455
ignored (outside the scored range): 0
only after a call that never returns: missed 1 (1 also to a sound analysis), false 1
missed: 0x1010 -> 0x102c SwitchStatement +0x0 -> SwitchStatement +0x1c (branch-taken)
missed: 0x1019 -> 0x1020 SwitchStatement +0x9 -> SwitchStatement +0x10 (switch-case)
missed: 0x1019 -> 0x1027 SwitchStatement +0x9 -> SwitchStatement +0x17 (switch-case)
missed: 0x1020 -> 0x102c SwitchStatement +0x10 -> SwitchStatement +0x1c (jump) (only after a call that never returns)
false: 0x1020 -> 0x1025 from SwitchStatement +0x10 to SwitchStatement +0x15 (only after a call that never returns)
per function:
  main: true positives 1, false positives 0, false negatives 0, F1 1.0000
  SwitchStatement: true positives 2, false positives 1, false negatives 4, F1 0.4444
  VariableNumberArgs: true positives 0, false positives 0, false negatives 0, F1 n/a
  NonReturnCall1: true positives 0, false positives 0, false negatives 0, F1 n/a

jump-tables:
true positives:  1
false positives: 1
false negatives: 0
precision: 0.5000
recall:    1.0000
F1:        0.6667
ignored (outside the scored range): 0
(dispatch, target) pairs: true positives 2, false positives 1, false negatives 0, F1 0.8000
false: 0x1014 with 1 targets inside SwitchStatement +0x4: no table dispatches there

edges:
true positives:  1
false positives: 1
false negatives: 2
precision: 0.5000
recall:    0.3333
F1:        0.4000
ignored (outside the scored range): 1
missed: 0x1000 -> 0x1040 main -> NonReturnCall1 (tail-jump)
missed: 0x1010 -> 0x1040 SwitchStatement -> NonReturnCall1 (noreturn-call)
false: 0x1010 -> 0x1000 from SwitchStatement to main
per function:
  main: true positives 1, false positives 0, false negatives 1, F1 0.6667
  SwitchStatement: true positives 0, false positives 1, false negatives 1, F1 0.0000
  VariableNumberArgs: true positives 0, false positives 0, false negatives 0, F1 n/a
  NonReturnCall1: true positives 0, false positives 0, false negatives 0, F1 n/a

non-returning:
true positives:  1
false positives: 1
false negatives: 0
precision: 0.5000
recall:    1.0000
F1:        0.6667
ignored (outside the scored range): 0
false: 0x1000 inside main +0x0
)text");
}

// Checks the JSON form of the same scores as ScoreText, so the counts must agree between the two,
// while the JSON also carries values the text leaves out, such as false_sound and the precision
// and recall of the jump-table pairs. Keys and their order are part of the comparison, including
// the mix of cfg_edges with an underscore and jump-tables and non-returning with a hyphen.
TEST(WholeOutput, ScoreJson) {
  // The facts stay in a named local because they are used twice below, to score the lists and to
  // build the run.
  const Facts facts = synthetic_facts();
  // Ratios are written as full doubles, so even the last digit counts: the F1 of ranges is
  // 0.28571428571428575, which comes from combining precision and recall, whereas 2.0 / 7 would
  // print as 0.2857142857142857. An algebraically equal formula can therefore fail here. Addresses
  // are decimal numbers in scored_range and wrong_ends (4096 is 0x1000) but hexadecimal strings in
  // the items. The starts have an ignored count of 1 with an empty ignored_items, because 0x5 is
  // counted without being listed, unlike the zero-length range.
  EXPECT_EQ(score_json_text(run_of(facts, scores_of_fixed_lists(facts))), R"json({
  "scored_range": {
    "start": 4096,
    "end": 4196
  },
  "starts": {
    "true_positives": 2,
    "false_positives": 1,
    "false_negatives": 2,
    "ignored": 1,
    "duplicates": 1,
    "precision": 0.6666666666666666,
    "recall": 0.5,
    "f1": 0.5714285714285715,
    "missed": [
      {
        "item": "0x1010",
        "where": "SwitchStatement",
        "after_noreturn_call": null
      },
      {
        "item": "0x1030",
        "where": "VariableNumberArgs",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1020",
        "where": "inside SwitchStatement +0x10",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  },
  "ranges": {
    "true_positives": 1,
    "false_positives": 2,
    "false_negatives": 3,
    "ignored": 1,
    "duplicates": 0,
    "precision": 0.3333333333333333,
    "recall": 0.25,
    "f1": 0.28571428571428575,
    "missed": [
      {
        "item": "0x1000 0x100e",
        "where": "main",
        "after_noreturn_call": null
      },
      {
        "item": "0x1030 0x1036",
        "where": "VariableNumberArgs",
        "after_noreturn_call": null
      },
      {
        "item": "0x1040 0x1046",
        "where": "NonReturnCall1",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1000 0x1010",
        "where": "inside main +0x0",
        "after_noreturn_call": null
      },
      {
        "item": "0x1040 0x1041",
        "where": "inside NonReturnCall1 +0x0",
        "after_noreturn_call": null
      }
    ],
    "wrong_ends": [
      {
        "start": 4096,
        "function": "main",
        "listed_end": 4112,
        "end": 4110,
        "off_by": 2,
        "after_noreturn_call": null
      },
      {
        "start": 4160,
        "function": "NonReturnCall1",
        "listed_end": 4161,
        "end": 4166,
        "off_by": -5,
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [
      {
        "item": "0x1010 0x1010",
        "where": "of no length",
        "after_noreturn_call": null
      }
    ],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  },
  "instructions": {
    "true_positives": 16,
    "false_positives": 3,
    "false_negatives": 1,
    "ignored": 0,
    "duplicates": 0,
    "precision": 0.8421052631578947,
    "recall": 0.9411764705882353,
    "f1": 0.8888888888888888,
    "missed": [
      {
        "item": "0x1001",
        "where": "main +0x1",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1002",
        "where": "inside main +0x2",
        "after_noreturn_call": null
      },
      {
        "item": "0x100e",
        "where": "in the fill after main",
        "after_noreturn_call": null
      },
      {
        "item": "0x1054",
        "where": "in number +0x4",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  },
  "blocks": {
    "true_positives": 3,
    "false_positives": 2,
    "false_negatives": 5,
    "ignored": 0,
    "duplicates": 0,
    "precision": 0.6,
    "recall": 0.375,
    "f1": 0.4615384615384615,
    "missed": [
      {
        "item": "0x1020 0x1027",
        "where": "SwitchStatement +0x10",
        "after_noreturn_call": null
      },
      {
        "item": "0x1027 0x102c",
        "where": "SwitchStatement +0x17",
        "after_noreturn_call": null
      },
      {
        "item": "0x102c 0x102d",
        "where": "SwitchStatement +0x1c",
        "after_noreturn_call": null
      },
      {
        "item": "0x1030 0x1036",
        "where": "VariableNumberArgs +0x0",
        "after_noreturn_call": null
      },
      {
        "item": "0x1040 0x1046",
        "where": "NonReturnCall1 +0x0",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1020 0x1025",
        "where": "inside SwitchStatement +0x10",
        "after_noreturn_call": "sound"
      },
      {
        "item": "0x1050",
        "where": "in number +0x0",
        "after_noreturn_call": null
      }
    ],
    "wrong_ends": [
      {
        "start": 4128,
        "function": "SwitchStatement +0x10",
        "listed_end": 4133,
        "end": 4135,
        "off_by": -2,
        "after_noreturn_call": "sound"
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 1,
      "false_sound": 1
    },
    "diagnoses": []
  },
  "cfg_edges": {
    "true_positives": 3,
    "false_positives": 1,
    "false_negatives": 4,
    "ignored": 0,
    "duplicates": 0,
    "precision": 0.75,
    "recall": 0.42857142857142855,
    "f1": 0.5454545454545454,
    "missed": [
      {
        "item": "0x1010 -> 0x102c",
        "where": "SwitchStatement +0x0 -> SwitchStatement +0x1c (branch-taken)",
        "after_noreturn_call": null
      },
      {
        "item": "0x1019 -> 0x1020",
        "where": "SwitchStatement +0x9 -> SwitchStatement +0x10 (switch-case)",
        "after_noreturn_call": null
      },
      {
        "item": "0x1019 -> 0x1027",
        "where": "SwitchStatement +0x9 -> SwitchStatement +0x17 (switch-case)",
        "after_noreturn_call": null
      },
      {
        "item": "0x1020 -> 0x102c",
        "where": "SwitchStatement +0x10 -> SwitchStatement +0x1c (jump)",
        "after_noreturn_call": "sound"
      }
    ],
    "false": [
      {
        "item": "0x1020 -> 0x1025",
        "where": "from SwitchStatement +0x10 to SwitchStatement +0x15",
        "after_noreturn_call": "sound"
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 1,
      "missed_sound": 1,
      "false": 1,
      "false_sound": 1
    },
    "diagnoses": []
  },
  "jump-tables": {
    "true_positives": 1,
    "false_positives": 1,
    "false_negatives": 0,
    "ignored": 0,
    "duplicates": 0,
    "precision": 0.5,
    "recall": 1.0,
    "f1": 0.6666666666666666,
    "missed": [],
    "false": [
      {
        "item": "0x1014 with 1 targets",
        "where": "inside SwitchStatement +0x4: no table dispatches there",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "keyed_by_table_address": 0,
    "pairs": {
      "true_positives": 2,
      "false_positives": 1,
      "false_negatives": 0,
      "precision": 0.6666666666666666,
      "recall": 1.0,
      "f1": 0.8
    },
    "diagnoses": []
  },
  "edges": {
    "true_positives": 1,
    "false_positives": 1,
    "false_negatives": 2,
    "ignored": 1,
    "duplicates": 0,
    "precision": 0.5,
    "recall": 0.3333333333333333,
    "f1": 0.4,
    "missed": [
      {
        "item": "0x1000 -> 0x1040",
        "where": "main -> NonReturnCall1 (tail-jump)",
        "after_noreturn_call": null
      },
      {
        "item": "0x1010 -> 0x1040",
        "where": "SwitchStatement -> NonReturnCall1 (noreturn-call)",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1010 -> 0x1000",
        "where": "from SwitchStatement to main",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "from_call_sites": 0,
    "diagnoses": []
  },
  "non-returning": {
    "true_positives": 1,
    "false_positives": 1,
    "false_negatives": 0,
    "ignored": 0,
    "duplicates": 0,
    "precision": 0.5,
    "recall": 1.0,
    "f1": 0.6666666666666666,
    "missed": [],
    "false": [
      {
        "item": "0x1000",
        "where": "inside main +0x0",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "program",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  }
}
)json");
}

// The file scope for starts and ranges beside the program's for the others,
// and the diagnoses of shifted lists: instructions listed as file offsets,
// blocks at a position-independent load base.
std::vector<CategoryScore> scores_in_both_scopes(const Facts& facts) {
  // Two lists are built from the facts instead of written by hand, so that each item is a true one
  // moved by the same distance. An item that did not fit would lower the "17 of the 17" and "8 of
  // the 8" in the expected diagnoses.
  std::string offsets, pie;
  // Turns each address into a file offset, given that .text is at address 0x1000 and file offset
  // 0x200: 0x1000 becomes 0x200 and 0x1041 becomes 0x241, a shift of -0xe00. All 17 results fall
  // below 0x1000, outside the scored range, so they are ignored and not false, and all 17 true
  // instructions are missed.
  for (const auto& f : facts.functions())
    for (const auto& in : f.code) offsets += hex(in.address - 0x1000 + 0x200) + "\n";
  // Moves each block start up by the load base: 0x1000 becomes 0x56556000. Only the start is
  // written, which is enough for a block item, and all eight land above the scored range, so they
  // too are ignored while the eight true blocks are missed.
  for (const auto& b : facts.blocks()) pie += hex(b.start + 0x56555000) + "\n";
  // The text is a std::string here because two of the lists are built at run time. The starts list
  // has a name after the first address, which does not stop the line from matching, and 0x2000,
  // where the switch reads its table, which is ignored as no code. The range of _start is ignored
  // because its symbol has no size. Instructions are asked for in the file scope but are reported
  // in the program scope, so the expected texts also pin that this request changes nothing for
  // them.
  const std::tuple<ScoreCategory, ScoreScope, std::string> lists[] = {
      {ScoreCategory::starts, ScoreScope::file, "0x1000 main\n0x3000\n0x3018 _start\n0x1020\n0x2000\n"},
      {ScoreCategory::ranges, ScoreScope::file, "0x1000 0x100e\n0x3000 0x3010\n0x3018 0x3020\n"},
      {ScoreCategory::instructions, ScoreScope::file, offsets},
      {ScoreCategory::blocks, ScoreScope::program, pie},
  };
  // The order is starts, ranges, instructions, blocks. ScoreJsonInTheFileScope keeps the first two
  // and two_files takes elements 0 and 2, so both depend on it.
  std::vector<CategoryScore> scores;
  // Unlike scores_of_fixed_lists, this loop works out the truth itself, because the scope varies
  // by list and the diagnosis needs the same truth as the score.
  for (const auto& [category, scope, text] : lists) {
    // The parsed list is kept in a variable because it is read twice, once to score it and once to
    // look for a common shift.
    ParsedList list = parse_list(text, list_shape(category), false, "list");
    // The scope decides what counts as true. For starts, the file scope has 7 functions, the
    // program's four and exit, printf and _start, so 3 hits leave 4 misses. For ranges it has 6,
    // since _start has no size to compare.
    const CategoryTruth truth = truth_of(facts, category, scope);
    // The truth and the scope given here must belong together, as the score records the scope that
    // the reports print.
    scores.push_back(score_list(facts, category, truth, list, scope));
    // The score has to be in the vector before this call, because the diagnosis goes into the
    // stored element. scores.back() is used at once, as the next push_back may move the elements.
    // The call is made for starts and ranges as well, and their empty diagnoses in the JSON show
    // that a list without a common shift gets none.
    diagnose_offset(facts, truth, list, scores.back());
  }
  return scores;
}

// Checks how the report looks when its sections differ in scope, and where a diagnosis is printed.
// The scope line names the categories it covers once there is more than one scope, and the
// sections in the file scope carry it in their heading, while those in the program scope do not.
TEST(WholeOutput, ScoreTextInBothScopesWithDiagnoses) {
  // The shifted lists are made from these same facts, so a change to the synthetic code moves the
  // lists and the truth together, but not the expected text.
  const Facts facts = synthetic_facts();
  // With no hits and no false items the precision is 0/0 and printed as n/a, while the recall is
  // 0/17 and the F1 0.0000, since the misses still count. The diagnosis stands after the counts
  // and before the misses. Of the missed instructions only 0x1025 is marked, because it follows
  // the call at 0x1020 that never returns; the block at 0x1020 is not, as it begins before that
  // call ends. No options are passed, and no function rows are printed.
  EXPECT_EQ(score_report_text(run_of(facts, scores_in_both_scopes(facts))), R"text(scope program (instructions, blocks): 0x1000..0x1064 (first function start to the end of number)
scope file (starts, ranges): 7 functions of 2 executable sections, from the symbol table
reading run-time: the non-returning functions are those the program never comes back from when it runs; the code after their calls is scored as the file holds it, and marked

starts (scope file):
true positives:  3
false positives: 1
false negatives: 4
precision: 0.7500
recall:    0.4286
F1:        0.5455
ignored (outside the scored range): 1
missed: 0x1010 SwitchStatement
missed: 0x1030 VariableNumberArgs
missed: 0x1040 NonReturnCall1
missed: 0x3010 printf
false: 0x1020 inside SwitchStatement +0x10

ranges (scope file):
true positives:  1
false positives: 1
false negatives: 5
precision: 0.5000
recall:    0.1667
F1:        0.2500
right starts with a wrong end: 1
ignored (outside the scored range): 1
missed: 0x1010 0x102d SwitchStatement
missed: 0x1030 0x1036 VariableNumberArgs
missed: 0x1040 0x1046 NonReturnCall1
missed: 0x3000 0x3008 exit
missed: 0x3010 0x3018 printf
false: 0x3000 0x3010 inside exit +0x0
ignored: 0x3018 0x3020 _start, a symbol of no size: no range to score
wrong end: 0x3000 exit listed 0x3010, ends at 0x3008 (+8 bytes)

instructions:
true positives:  0
false positives: 0
false negatives: 17
precision: n/a
recall:    0.0000
F1:        0.0000
ignored (outside the scored range): 17
only after a call that never returns: missed 1 (1 also to a sound analysis), false 0
diagnosis: 17 of the 17 items are listed shifted by -0xe00: the list holds file offsets, not addresses (.text is at address 0x1000, file offset 0x200)
missed: 0x1000 main +0x0
missed: 0x1001 main +0x1
missed: 0x1006 main +0x6
missed: 0x100b main +0xb
missed: 0x100c main +0xc
missed: 0x1010 SwitchStatement +0x0
missed: 0x1014 SwitchStatement +0x4
missed: 0x1017 SwitchStatement +0x7
missed: 0x1019 SwitchStatement +0x9
missed: 0x1020 SwitchStatement +0x10
missed: 0x1025 SwitchStatement +0x15 (only after a call that never returns)
missed: 0x1027 SwitchStatement +0x17
missed: 0x102c SwitchStatement +0x1c
missed: 0x1030 VariableNumberArgs +0x0
missed: 0x1035 VariableNumberArgs +0x5
missed: 0x1040 NonReturnCall1 +0x0
missed: 0x1041 NonReturnCall1 +0x1

blocks:
true positives:  0
false positives: 0
false negatives: 8
precision: n/a
recall:    0.0000
F1:        0.0000
right starts with a wrong end: 0
ignored (outside the scored range): 8
diagnosis: 8 of the 8 items are listed shifted by +0x56555000: the list's addresses are at a position-independent load base 0x56555000, but the file loads at its fixed base 0x0
missed: 0x1000 0x100e main +0x0
missed: 0x1010 0x1019 SwitchStatement +0x0
missed: 0x1019 0x1020 SwitchStatement +0x9
missed: 0x1020 0x1027 SwitchStatement +0x10
missed: 0x1027 0x102c SwitchStatement +0x17
missed: 0x102c 0x102d SwitchStatement +0x1c
missed: 0x1030 0x1036 VariableNumberArgs +0x0
missed: 0x1040 0x1046 NonReturnCall1 +0x0
)text");
}

// Checks what the JSON adds for a category in the file scope: a file_functions object with the
// number of functions, where they come from and the names of the executable sections.
TEST(WholeOutput, ScoreJsonInTheFileScope) {
  // Needed by both the scoring and the run, as in the other score tests.
  const Facts facts = synthetic_facts();
  // Not const, unlike the facts, because the list of categories is cut down next.
  std::vector<CategoryScore> scores = scores_in_both_scopes(facts);
  // Keeps starts and ranges, the two categories that are scored in the file scope, and drops
  // instructions and blocks with their long lists of misses.
  scores.resize(2);
  // scored_range still gives the program's range, 4096 to 4196, even though both categories reach
  // beyond it, up to 0x3018. The count in file_functions is 7 for ranges as well, though only 6
  // functions have a range to score (1 hit and 5 misses), so it describes the file and not the
  // truth of the category.
  EXPECT_EQ(score_json_text(run_of(facts, scores)), R"json({
  "scored_range": {
    "start": 4096,
    "end": 4196
  },
  "starts": {
    "true_positives": 3,
    "false_positives": 1,
    "false_negatives": 4,
    "ignored": 1,
    "duplicates": 0,
    "precision": 0.75,
    "recall": 0.42857142857142855,
    "f1": 0.5454545454545454,
    "missed": [
      {
        "item": "0x1010",
        "where": "SwitchStatement",
        "after_noreturn_call": null
      },
      {
        "item": "0x1030",
        "where": "VariableNumberArgs",
        "after_noreturn_call": null
      },
      {
        "item": "0x1040",
        "where": "NonReturnCall1",
        "after_noreturn_call": null
      },
      {
        "item": "0x3010",
        "where": "printf",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x1020",
        "where": "inside SwitchStatement +0x10",
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [],
    "scope": "file",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "file_functions": {
      "count": 7,
      "from": "symbol table",
      "sections": [
        ".text",
        ".plt"
      ]
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  },
  "ranges": {
    "true_positives": 1,
    "false_positives": 1,
    "false_negatives": 5,
    "ignored": 1,
    "duplicates": 0,
    "precision": 0.5,
    "recall": 0.16666666666666666,
    "f1": 0.25,
    "missed": [
      {
        "item": "0x1010 0x102d",
        "where": "SwitchStatement",
        "after_noreturn_call": null
      },
      {
        "item": "0x1030 0x1036",
        "where": "VariableNumberArgs",
        "after_noreturn_call": null
      },
      {
        "item": "0x1040 0x1046",
        "where": "NonReturnCall1",
        "after_noreturn_call": null
      },
      {
        "item": "0x3000 0x3008",
        "where": "exit",
        "after_noreturn_call": null
      },
      {
        "item": "0x3010 0x3018",
        "where": "printf",
        "after_noreturn_call": null
      }
    ],
    "false": [
      {
        "item": "0x3000 0x3010",
        "where": "inside exit +0x0",
        "after_noreturn_call": null
      }
    ],
    "wrong_ends": [
      {
        "start": 12288,
        "function": "exit",
        "listed_end": 12304,
        "end": 12296,
        "off_by": 8,
        "after_noreturn_call": null
      }
    ],
    "ignored_items": [
      {
        "item": "0x3018 0x3020",
        "where": "_start, a symbol of no size: no range to score",
        "after_noreturn_call": null
      }
    ],
    "scope": "file",
    "reading": "run-time",
    "not_reached": {
      "listed": [],
      "truth": 0
    },
    "file_functions": {
      "count": 7,
      "from": "symbol table",
      "sections": [
        ".text",
        ".plt"
      ]
    },
    "after_noreturn_call": {
      "missed": 0,
      "missed_sound": 0,
      "false": 0,
      "false_sound": 0
    },
    "diagnoses": []
  }
}
)json");
}

// Two files' scores as score DIST_DIR --lists prints them: the table (with a
// row per function, and the notes after it) and the CSV.
ScoreRun two_files(const Facts& facts) {
  // Both score lists are made from the same facts, so the two files differ only in their names and
  // in which scores they carry.
  std::vector<CategoryScore> first = scores_of_fixed_lists(facts);
  // These scores bring in a row in the file scope, a diagnosis and a precision of n/a, which the
  // first file's scores do not have.
  std::vector<CategoryScore> second = scores_in_both_scopes(facts);
  // Filled in field by field, so that a test can change the form and the toolchains afterwards, as
  // ScoreTableOfACorpus does.
  ScoreRun run;
  // The form chooses the layout: as a folder the table begins with the deliverable column, and as
  // a corpus it has a toolchain column before it.
  run.form = RunForm::folder;
  // The indices follow the order in the two helpers: first[2], first[3] and first[4] are
  // instructions, blocks and cfg-edges, and second[0] and second[2] are starts and instructions.
  // Both entries refer to the caller's facts through borrowed, so those have to outlive the
  // returned run; each test holds them in a local declared before it.
  run.files = {{"", "sample-synthetic", borrowed(facts), {first[2], first[3], first[4]}},
               {"", "sample-other", borrowed(facts), {second[0], second[2]}}};
  return run;
}

// Checks the table with function rows under those categories that have them; starts has none even
// with per_function set. The notes after the blank line come in the order of the rows, and within
// a category the diagnosis comes before the note on misses.
TEST(WholeOutput, ScoreTable) {
  // Declared before the run that two_files builds on it, which refers to it while the table is
  // printed.
  const Facts facts = synthetic_facts();
  // The columns are as wide as their widest cell, so the indented name VariableNumberArgs, 20
  // characters with its indent, sets the width of the first one, and a longer function name would
  // shift each line. The notes count misses only: blocks has a false item after a call that never
  // returns but no such miss, and so gets no note.
  EXPECT_EQ(score_table_text(two_files(facts), {.per_function = true}), R"text(deliverable           category       scope    reading       tp      fp      fn  precision  recall      F1
sample-synthetic      instructions   program  run-time      16       3       1     0.8421  0.9412  0.8889
  main                                                       4       1       1     0.8000  0.8000  0.8000
  SwitchStatement                                            8       0       0     1.0000  1.0000  1.0000
  VariableNumberArgs                                         2       0       0     1.0000  1.0000  1.0000
  NonReturnCall1                                             2       0       0     1.0000  1.0000  1.0000
sample-synthetic      blocks         program  run-time       3       2       5     0.6000  0.3750  0.4615
  main                                                       1       0       0     1.0000  1.0000  1.0000
  SwitchStatement                                            2       1       3     0.6667  0.4000  0.5000
  VariableNumberArgs                                         0       0       1        n/a  0.0000  0.0000
  NonReturnCall1                                             0       0       1        n/a  0.0000  0.0000
sample-synthetic      cfg-edges      program  run-time       3       1       4     0.7500  0.4286  0.5455
  main                                                       1       0       0     1.0000  1.0000  1.0000
  SwitchStatement                                            2       1       4     0.6667  0.3333  0.4444
  VariableNumberArgs                                         0       0       0        n/a     n/a     n/a
  NonReturnCall1                                             0       0       0        n/a     n/a     n/a
sample-other          starts         file     run-time       3       1       4     0.7500  0.4286  0.5455
sample-other          instructions   program  run-time       0       0      17        n/a  0.0000  0.0000
  main                                                       0       0       5        n/a  0.0000  0.0000
  SwitchStatement                                            0       0       8        n/a  0.0000  0.0000
  VariableNumberArgs                                         0       0       2        n/a  0.0000  0.0000
  NonReturnCall1                                             0       0       2        n/a  0.0000  0.0000

sample-synthetic cfg-edges: 1 of the misses lie only after a call that never returns (1 also to a sound analysis)
sample-other instructions: 17 of the 17 items are listed shifted by -0xe00: the list holds file offsets, not addresses (.text is at address 0x1000, file offset 0x200)
sample-other instructions: 1 of the misses lie only after a call that never returns (1 also to a sound analysis)
)text");
}

// Checks the form meant for other programs to read: a header and one row per file and category,
// with no notes and no diagnosis.
TEST(WholeOutput, ScoreCsv) {
  // The same two files as in ScoreTable, so the counts and ratios of both tests can be compared
  // row by row.
  const Facts facts = synthetic_facts();
  // A ratio that the table prints as n/a is an empty field here, so the last row has two commas
  // after 17. The others are rounded to four decimals as in the table, not written in full as in
  // the JSON.
  EXPECT_EQ(score_csv(two_files(facts), {.per_function = false}), R"csv(deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1
sample-synthetic,instructions,program,run-time,16,3,1,0.8421,0.9412,0.8889
sample-synthetic,blocks,program,run-time,3,2,5,0.6000,0.3750,0.4615
sample-synthetic,cfg-edges,program,run-time,3,1,4,0.7500,0.4286,0.5455
sample-other,starts,file,run-time,3,1,4,0.7500,0.4286,0.5455
sample-other,instructions,program,run-time,0,0,17,,0.0000,0.0000
)csv");
}

// The same files as two toolchains of a corpus: a toolchain column first,
// the notes naming toolchain/deliverable, and the JSON a level per toolchain.
TEST(WholeOutput, ScoreTableOfACorpus) {
  // Has to live to the end of the test, as the run below is printed three times.
  const Facts facts = synthetic_facts();
  // A copy of the run that this test may change; the other tests build their own.
  ScoreRun files = two_files(facts);
  // Set together with the toolchain names below, since this form prints them and groups the JSON
  // by them.
  files.form = RunForm::corpus;
  // Leaves the first file its instructions alone. Without cfg-edges its note on misses goes too,
  // so each note expected below belongs to the second file.
  files.files[0].categories.resize(1);
  // The longest toolchain name, at 17 characters, which sets the width of the first column.
  files.files[0].toolchain = "gcc-12_glibc-2.36";
  // A different name from the first, so that the JSON gets two outer keys and the notes show which
  // toolchain they belong to.
  files.files[1].toolchain = "gcc-14";
  // Without function rows the deliverable column is only as wide as sample-synthetic, narrower
  // than in ScoreTable.
  EXPECT_EQ(score_table_text(files, {.per_function = false}), R"text(toolchain          deliverable       category       scope    reading       tp      fp      fn  precision  recall      F1
gcc-12_glibc-2.36  sample-synthetic  instructions   program  run-time      16       3       1     0.8421  0.9412  0.8889
gcc-14             sample-other      starts         file     run-time       3       1       4     0.7500  0.4286  0.5455
gcc-14             sample-other      instructions   program  run-time       0       0      17        n/a  0.0000  0.0000

gcc-14/sample-other instructions: 17 of the 17 items are listed shifted by -0xe00: the list holds file offsets, not addresses (.text is at address 0x1000, file offset 0x200)
gcc-14/sample-other instructions: 1 of the misses lie only after a call that never returns (1 also to a sound analysis)
)text");
  // The toolchain becomes the first field, and the remaining fields are the same as in the folder
  // form.
  EXPECT_EQ(score_csv(files, {.per_function = false}), R"csv(toolchain,deliverable,category,scope,reading,true_positives,false_positives,false_negatives,precision,recall,f1
gcc-12_glibc-2.36,sample-synthetic,instructions,program,run-time,16,3,1,0.8421,0.9412,0.8889
gcc-14,sample-other,starts,file,run-time,3,1,4,0.7500,0.4286,0.5455
gcc-14,sample-other,instructions,program,run-time,0,0,17,,0.0000,0.0000
)csv");
  // Parsed and probed instead of compared whole, because the contents of a category are covered by
  // ScoreJson; what matters here is the nesting of toolchain, deliverable and category. Text that
  // is not valid JSON makes parse throw, which fails the test.
  nlohmann::json json = nlohmann::json::parse(score_json_text(files, {.per_function = false}));
  // The path is the check as much as the number: at throws when a key is absent, while the 16 hits
  // show that the scores of the first file are under its own toolchain.
  EXPECT_EQ(json.at("gcc-12_glibc-2.36").at("sample-synthetic").at("instructions").at("true_positives"), 16);
  // The 3 is unsigned to match the type of size, which avoids a comparison of signed with
  // unsigned.
  EXPECT_EQ(json.at("gcc-14").at("sample-other").size(), 3u);  // two categories and the scored range
}

// Checks the control flow graph of the one function with a branch, a switch and a call that never
// returns, which together give each of the six edge kinds in the legend.
TEST(WholeOutput, BlockGraph) {
  // The function is looked up and dereferenced without a check, so the synthetic facts must keep
  // SwitchStatement.
  const Facts facts = synthetic_facts();
  // Switch cases with the same target share one edge: cases 0 and 2 go to 0x1020 and are drawn as
  // "switch-case 0, 2". The block at 0x1020 is grey because its jump at 0x1025 comes after the
  // call that never returns; the block at 0x1027 calls NonReturnCall1+0x1, not its start, and
  // keeps its fall-through. The return edge is drawn but is not among the seven scored cfg-edges.
  // In a raw string \n stays two characters, which is what DOT reads as a line break in a label.
  EXPECT_EQ(block_graph_dot(facts, *facts.function(SampleFunction::SwitchStatement), "sample-synthetic"), R"dot(digraph "sample-synthetic SwitchStatement" {
  label="sample-synthetic: the basic blocks of SwitchStatement, 0x1010..0x102d";
  labelloc=t; rankdir=LR; fontname="Helvetica";
  node [shape=box, fontname="Courier", fontsize=10];
  edge [fontname="Helvetica", fontsize=9];
  "block 0x1010" [label="0x1010..0x1019\nja 0x102c"];
  "block 0x1019" [label="0x1019..0x1020\njmp dword ptr [eax*4 + 0x2000]"];
  "block 0x1020" [label="0x1020..0x1027\ncall NonReturnCall1 at 0x1020\njmp 0x102c\nfrom 0x1025: only after a call that never returns", style=filled, fillcolor=gray85];
  "block 0x1027" [label="0x1027..0x102c\ncall NonReturnCall1+0x1 at 0x1027"];
  "block 0x102c" [label="0x102c..0x102d\nret"];
  "return" [shape=ellipse, fontname="Helvetica"];
  "block 0x1010" -> "block 0x102c" [label="branch-taken", color=darkgreen, fontcolor=darkgreen, style=bold];
  "block 0x1010" -> "block 0x1019" [label="branch-not-taken", color=red3, fontcolor=red3, style=dashed];
  "block 0x1019" -> "block 0x1020" [label="switch-case 0, 2", color=blue, fontcolor=blue, style=solid];
  "block 0x1019" -> "block 0x1027" [label="switch-case 1", color=blue, fontcolor=blue, style=solid];
  "block 0x1020" -> "block 0x102c" [label="jump", color=black, style=solid];
  "block 0x1027" -> "block 0x102c" [label="fall-through", color=gray40, fontcolor=gray40, style=dotted, penwidth=2];
  "block 0x102c" -> "return" [label="return", color=gray30, style=dotted];
  subgraph "cluster_legend" {
    label="legend"; style=rounded; color=gray60; fontname="Helvetica"; fontsize=10;
    node [shape=plaintext, label="", width=1.3, height=0.2];
    "legend: branch-taken" -> "legend: branch-taken (to)" [label="branch-taken", color=darkgreen, fontcolor=darkgreen, style=bold];
    "legend: branch-not-taken" -> "legend: branch-not-taken (to)" [label="branch-not-taken", color=red3, fontcolor=red3, style=dashed];
    "legend: jump" -> "legend: jump (to)" [label="jump", color=black, style=solid];
    "legend: switch-case" -> "legend: switch-case (to)" [label="switch-case", color=blue, fontcolor=blue, style=solid];
    "legend: fall-through" -> "legend: fall-through (to)" [label="fall-through", color=gray40, fontcolor=gray40, style=dotted, penwidth=2];
    "legend: return" -> "legend: return (to)" [label="return", color=gray30, style=dotted];
  }
}
)dot");
}

// Checks the graph of the calls between functions, grouped by source file. Functions with no edge
// are kept, as VariableNumberArgs shows.
TEST(WholeOutput, CallGraph) {
  // Repeated calls are joined into one edge with a count, so main calling SwitchStatement twice is
  // "call x2", just as the edges category counts that pair once. The edge to exit is drawn,
  // although its target is outside the range the edges are scored in, and exit stands outside the
  // source file clusters. The legend repeats the style of each edge kind, so a change of colour or
  // line style has to be made in both places of the expected text. The facts can be a temporary,
  // as they are needed only within this expression.
  EXPECT_EQ(call_graph_dot(synthetic_facts(), "sample-synthetic"), R"dot(digraph "sample-synthetic" {
  label="sample-synthetic: calls and jumps between the program's functions";
  labelloc=t; rankdir=LR; fontname="Helvetica";
  node [shape=box, fontname="Helvetica"];
  edge [fontname="Helvetica", fontsize=10];
  subgraph "cluster_0" {
    label="test.cpp"; style=rounded; color=gray60;
    "main" [label="main\n0x1000"];
  }
  subgraph "cluster_1" {
    label="indirect.cpp"; style=rounded; color=gray60;
    "SwitchStatement" [label="SwitchStatement\n0x1010"];
    "VariableNumberArgs" [label="VariableNumberArgs\n0x1030"];
  }
  subgraph "cluster_2" {
    label="nonret.cpp"; style=rounded; color=gray60;
    "NonReturnCall1" [label="NonReturnCall1\n0x1040"];
  }
  "exit" [shape=octagon, color=red, fontcolor=red];
  "main" -> "SwitchStatement" [label="call x2", style=solid, color=black];
  "main" -> "NonReturnCall1" [label="tail jump", style=dashed, color=blue, fontcolor=blue];
  "SwitchStatement" -> "NonReturnCall1" [label="never returns", style=dotted, penwidth=2, color=darkorange3, fontcolor=darkorange3];
  "NonReturnCall1" -> "exit" [label="calls exit", style=bold, color=red, fontcolor=red];
  subgraph "cluster_legend" {
    label="legend"; style=rounded; color=gray60; fontsize=10;
    node [shape=plaintext, fontsize=10, label="", width=1.3, height=0.2];
    "legend: call" -> "legend: call (to)" [label="call", style=solid, color=black];
    "legend: tail-jump" -> "legend: tail-jump (to)" [label="tail jump", style=dashed, color=blue, fontcolor=blue];
    "legend: noreturn-call" -> "legend: noreturn-call (to)" [label="never returns", style=dotted, penwidth=2, color=darkorange3, fontcolor=darkorange3];
    "legend: exit-call" -> "legend: exit-call (to)" [label="calls exit", style=bold, color=red, fontcolor=red];
  }
}
)dot");
}

}  // namespace
}  // namespace groundtruth
