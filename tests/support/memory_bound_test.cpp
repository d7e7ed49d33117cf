// The test programs' main (test_main.cpp) on an allocation that the
// address-space limit refuses: the test fails with std::bad_alloc, and the
// log says which bound stopped it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <new>

namespace {

TEST(MemoryBound, AnAllocationTheLimitRefusesNamesTheLimit) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit lowered = saved;
  lowered.rlim_cur = rlim_t{512} << 20;
  ASSERT_LE(lowered.rlim_cur, saved.rlim_max);
  testing::internal::CaptureStderr();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  bool refused = false;
  try {
    void* volatile block = ::operator new(std::size_t{2} << 30);
    ::operator delete(block);
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(refused) << "2 GiB were allocated under a limit of 512 MiB";
  EXPECT_EQ(said, "memory bound: an allocation failed under the address-space limit of 512 MiB (RLIMIT_AS)\n");
}

}  // namespace
