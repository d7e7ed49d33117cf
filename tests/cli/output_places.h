// Output compared whole names files by paths that differ by machine and by
// run: the deliverables' folder and the scratch folders of the test. Every
// whole-output comparison puts the same names in their place, so that the
// expected text is the same everywhere.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sample_test {

// `text` with each of `more` (a path, its name) written by its name, every
// scratch folder of the tests SCRATCH and the deliverables' folder DIST.
std::string with_places_named(std::string text, const std::vector<std::pair<std::string, std::string>>& more = {});

}  // namespace sample_test
