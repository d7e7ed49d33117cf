// The score report, the score JSON and the call graph for the made-up
// deliverable of synthetic_facts.h, each compared whole with the text it must
// be, so that any changed, added or lost line shows. The lists score every
// category with a hit, a miss or a false item each, and the report's other
// lines: an ignored item, a repeat, a zero-length range and wrong ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graph.h"
#include "score_categories.h"
#include "score_list.h"
#include "synthetic_facts.h"

namespace groundtruth {
namespace {

// Compares complete outputs character by character, where other tests look for single lines. One
// helper scores a fixed list for each of six categories, and the text and JSON tests pass its
// result to their writers, so both describe the same scores. The call graph test takes no lists
// and draws straight from the facts. A change in wording, spacing, digits or order in a writer has
// to be made in the raw strings here too, and a change to a list affects both score tests.
std::vector<CategoryScore> scores_of_fixed_lists(const Facts& facts) {
  // The expected texts show the sections in the order of these entries. In the starts list 0x1000
  // comes twice, for the duplicate count, and 0x5 lies below the range, for the ignored count. In
  // the ranges list the line with equal ends is the ignored one.
  const std::pair<ScoreCategory, const char*> lists[] = {
      {ScoreCategory::starts, "0x1000\n0x1020\n0x1040\n0x1000\n0x5\n"},
      {ScoreCategory::ranges, "0x1000 0x1010\n0x1010 0x102d\n0x1040 0x1041\n0x1010 0x1010\n"},
      // Every instruction but 0x1001, which is listed one byte late; and two that are none.
      {ScoreCategory::instructions,
       "0x1000\n0x1002\n0x1006\n0x100b\n0x100c\n0x1010\n0x1014\n0x1017\n0x1019\n0x1020\n0x1025\n0x1027\n"
       "0x102c\n0x1030\n0x1035\n0x1040\n0x1041\n0x100e\n0x1054\n"},
      {ScoreCategory::jump_tables, "0x1019 0x1027 0x1020\n0x1014 0x1020\n"},
      {ScoreCategory::edges, "0x1000 0x1010\n0x1010 0x1000\n0x1000 0x3000\n"},
      {ScoreCategory::non_returning, "0x1040\n0x1000\n"},
  };
  std::vector<CategoryScore> scores;
  // Each list is parsed with the shape of its own category, so a line with the wrong number of
  // fields throws here, before any output is compared.
  for (const auto& [category, text] : lists)
    scores.push_back(score_category(facts, category, parse_list(text, list_shape(category), false, "list")));
  return scores;
}

// Pins the layout meant for reading: addresses in hex, ratios rounded to four places, and one line
// for each missed, false or wrong-ended item.
TEST(WholeOutput, ScoreText) {
  // The same facts go to the scorer and to the writer, so the range in the first line is the one
  // the lists were scored against.
  const Facts facts = synthetic_facts();
  // The counts can be checked by hand. The instruction list has 19 lines, 16 right and 3 false,
  // with 1 missed: 16/19 is 0.8421, 16/17 is 0.9412 and 32/36 is 0.8889. For ranges they are 1/3,
  // 1/4 and 2/7. A range with a wrong end shows up three times, as missed, as false and as a wrong
  // end. The ignored line is printed even when it is 0, but the duplicate line only when there is
  // a repeat.
  EXPECT_EQ(format_scores(facts, scores_of_fixed_lists(facts)),
            R"text(scored range: 0x1000..0x1064 (first function start to the end of number)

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

jump-tables:
true positives:  1
false positives: 1
false negatives: 0
precision: 0.5000
recall:    1.0000
F1:        0.6667
ignored (outside the scored range): 0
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

// Pins the form meant for programs, where the names, their order and the indentation are all part
// of the compared text.
TEST(WholeOutput, ScoreJson) {
  const Facts facts = synthetic_facts();
  // The scored range and the wrong ends hold addresses as decimal numbers, 4096 for 0x1000, while
  // item strings keep the hex form. Unlike the text report, duplicates are written when 0 and an
  // empty missed list stays as []. Ratios have full precision, so even the order of the arithmetic
  // shows: the F1 for starts ends in 715, while 4.0 / 7 would print with 714 at the end. Rewriting
  // that formula can break this test though the value is as good as the same.
  EXPECT_EQ(scores_json_text(facts, scores_of_fixed_lists(facts)), R"json({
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
        "where": "SwitchStatement"
      },
      {
        "item": "0x1030",
        "where": "VariableNumberArgs"
      }
    ],
    "false": [
      {
        "item": "0x1020",
        "where": "inside SwitchStatement +0x10"
      }
    ]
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
        "where": "main"
      },
      {
        "item": "0x1030 0x1036",
        "where": "VariableNumberArgs"
      },
      {
        "item": "0x1040 0x1046",
        "where": "NonReturnCall1"
      }
    ],
    "false": [
      {
        "item": "0x1000 0x1010",
        "where": "inside main +0x0"
      },
      {
        "item": "0x1040 0x1041",
        "where": "inside NonReturnCall1 +0x0"
      }
    ],
    "wrong_ends": [
      {
        "start": 4096,
        "function": "main",
        "listed_end": 4112,
        "end": 4110,
        "off_by": 2
      },
      {
        "start": 4160,
        "function": "NonReturnCall1",
        "listed_end": 4161,
        "end": 4166,
        "off_by": -5
      }
    ]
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
        "where": "main +0x1"
      }
    ],
    "false": [
      {
        "item": "0x1002",
        "where": "inside main +0x2"
      },
      {
        "item": "0x100e",
        "where": "in the fill after main"
      },
      {
        "item": "0x1054",
        "where": "in number +0x4"
      }
    ]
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
        "where": "inside SwitchStatement +0x4: no table dispatches there"
      }
    ]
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
        "where": "main -> NonReturnCall1 (tail-jump)"
      },
      {
        "item": "0x1010 -> 0x1040",
        "where": "SwitchStatement -> NonReturnCall1 (noreturn-call)"
      }
    ],
    "false": [
      {
        "item": "0x1010 -> 0x1000",
        "where": "from SwitchStatement to main"
      }
    ]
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
        "where": "inside main +0x0"
      }
    ]
  }
}
)json");
}

// Pins the DOT text for Graphviz, including the order of clusters, nodes and arrows, which a
// drawing alone would not show clearly.
TEST(WholeOutput, CallGraph) {
  // The second argument appears both as the graph's name and in its label. Functions are grouped
  // in one cluster for each source file, and exit stands outside them because it isn't one of the
  // program's functions. Transfers of one kind between the same two functions share an arrow: the
  // two calls from main to SwitchStatement become "call x2". The kind of transfer chooses the
  // label, line style and colour.
  EXPECT_EQ(call_graph_dot(synthetic_facts(), "sample-synthetic"), R"dot(digraph "sample-synthetic" {
  label="sample-synthetic: calls and jumps between the program's functions";
  labelloc=t; rankdir=LR; fontname="Helvetica";
  node [shape=box, fontname="Helvetica"];
  edge [fontname="Helvetica", fontsize=10];
  subgraph "cluster_0" {
    label="test.cpp"; style=rounded; color=gray60;
    "main";
  }
  subgraph "cluster_1" {
    label="indirect.cpp"; style=rounded; color=gray60;
    "SwitchStatement";
    "VariableNumberArgs";
  }
  subgraph "cluster_2" {
    label="nonret.cpp"; style=rounded; color=gray60;
    "NonReturnCall1";
  }
  "exit" [shape=octagon, color=red, fontcolor=red];
  "main" -> "SwitchStatement" [label="call x2", style=solid, color=black];
  "main" -> "NonReturnCall1" [label="tail jump", style=dashed, color=blue, fontcolor=blue];
  "SwitchStatement" -> "NonReturnCall1" [label="never returns", style=dotted, penwidth=2, color=darkorange3, fontcolor=darkorange3];
  "NonReturnCall1" -> "exit" [label="calls exit", style=bold, color=red, fontcolor=red];
}
)dot");
}

}  // namespace
}  // namespace groundtruth
