// The test programs' main: GoogleTest's, with one more exit status. CTest runs
// each program once per test suite; a suite whose every test was skipped (none
// passed, none failed) ends with kSkipped, which CTest reports as a skip, so a
// suite that tested nothing never shows as passed.
#include <gtest/gtest.h>

namespace {
constexpr int kSkipped = 77;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return kSkipped;
  return status;
}
