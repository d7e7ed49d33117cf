// Every way that `linking` must fail: a variant linked the other way, a link
// that makes the C++ runtime libraries needed, and a file under a
// deliverable's name, or checked as one, linked the other way.
#include <vector>

#include "file_edits.h"
#include "property_tables.h"

namespace sample_test {

std::vector<WrongCase> linking_cases() {
  return {
      // Each x86-64 variant linked the other way, its program code the
      // deliverable's own; a link that names the C++ runtime libraries without
      // --as-needed makes them needed too.
      {"FullVariantLinkedStatically", "linking",
       BuildSetting{.fixture = "static-x86_64-full", .build_of = kX86_64Dynamic, .may_also_fail = {"imports"}},
       R"line(FAIL linking: static: no interpreter, nothing needed; )line"
       R"line(the full variant on x86-64 is delivered linked dynamically)line"},
      {"ReducedVariantLinkedDynamically", "linking",
       BuildSetting{.fixture = "dynamic-x86_64-reduced", .build_of = kReduced, .may_also_fail = {"imports"}},
       R"line(FAIL linking: dynamic: interpreter /lib64/ld-linux-x86-64.so.2, needs libc.so.6; )line"
       R"line(the reduced variant on x86-64 is delivered linked statically)line"},
      {"CppRuntimeNeeded", "linking", BuildSetting{.fixture = "no-as-needed-i386-dynamic", .build_of = kI386Dynamic},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libstdc++.so.6, libm.so.6, libc.so.6)line"},
      // A file under a deliverable's name, or checked as one, linked the other way.
      {"DynamicFileNamedStatic", "linking", FileEdit{named_as(kDyn32.path, kStatic32)},
       R"line(FAIL linking: dynamic: interpreter /lib/ld-linux.so.2, needs libc.so.6; )line"
       R"line(expected static for sample-i386-static (file name))line"},
      {"StaticFileCheckedAsDynamic", "linking", FileEdit{checked_as(kStatic32.path, kDyn32)},
       R"line(FAIL linking: static: no interpreter, nothing needed; )line"
       R"line(expected dynamic for sample-i386-dynamic (--deliverable))line"},
  };
}

}  // namespace sample_test
