// The one row shape of a wrong case of `groundtruth check`: a file or a
// reading that must make the check FAIL one property, how its fault is made,
// and the whole line the check must then print for that property. Each
// property has one table of these rows (wrong_cases.h). How the fault is
// made is one of three kinds, each run by a program of its own:
// - a build of the sample with one wrong setting (tests/fixtures, whose
//   CMakeLists.txt holds the build's recipe);
// - a fault put into what the reader found in a deliverable (tests/checks);
// - an edited copy of a deliverable, or one checked as another
//   (tests/hostile).
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "deliverables.h"

namespace groundtruth {
struct Found;
}

namespace sample_test {

// A build of the sample with one wrong setting: the fixture of that name,
// built by its wrong_setting_fixture() call in tests/fixtures/CMakeLists.txt.
struct BuildSetting {
  std::string fixture;
  // The deliverable that the fixture is a wrong build of, which decides
  // the properties the check reports on it.
  Pick build_of;
  // Properties that the setting also changes, which may fail or go
  // unreported; every other property of that deliverable must say ok.
  std::set<std::string> may_also_fail = {};
  // The property's whole line when a stripped fixture is checked without
  // its twin, where it differs from the row's line.
  std::string fails_alone_with = "";
};

// A fault put into what the reader found in the first deliverable of
// `deliverable`, for a fault that no build setting of the sample produces;
// the model built from that reading must fail the property.
struct ReadingFault {
  Pick deliverable;
  std::function<void(groundtruth::Found&)> put_in;  // throws when it finds nothing to change
};

// A wrong file made from the deliverables: `make` writes it under `out` (a
// path of its own) and gives the arguments after "check".
struct FileEdit {
  std::function<std::vector<std::string>(const std::string& out)> make;
};

using Made = std::variant<BuildSetting, ReadingFault, FileEdit>;

struct WrongCase {
  std::string name;
  std::string property;  // the property that must fail
  Made made;
  std::string fails_with;  // the property's whole "FAIL property: ..." line
};

inline void PrintTo(const WrongCase& c, std::ostream* os) { *os << c.name; }

}  // namespace sample_test
