// The test programs' main: GoogleTest's, with one more exit status and a word
// on the memory bound. CTest runs each program once per test suite; a suite
// whose every test was skipped (none passed, none failed) ends with kSkipped,
// which CTest reports as a skip, so a suite that tested nothing never shows as
// passed. The suites run under an address-space limit (bounded-test.sh): an
// allocation it refuses fails the test with std::bad_alloc, after a line on
// standard error that names the limit, so that the log says which bound
// stopped the test, not only that memory ran out.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <new>

namespace {

constexpr int kSkipped = 77;

// Allocates nothing: the heap has just refused an allocation.
void say_memory_bound_and_throw() {
  rlimit limit{};
  char line[160];
  int length = (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                   ? std::snprintf(line, sizeof line,
                                   "memory bound: an allocation failed under the address-space limit of %llu MiB"
                                   " (RLIMIT_AS)\n",
                                   static_cast<unsigned long long>(limit.rlim_cur >> 20))
                   : std::snprintf(line, sizeof line, "memory bound: an allocation failed with no address-space limit\n");
  if (length > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(length));
  throw std::bad_alloc();
}

}  // namespace

int main(int argc, char** argv) {
  std::set_new_handler(say_memory_bound_and_throw);
  testing::InitGoogleTest(&argc, argv);
  int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0) return kSkipped;
  return status;
}
