# bounded_test(NAME SECONDS COMMAND...): the test NAME, COMMAND run by
# tests/support/bounded-test.sh within SECONDS, SAMPLE_TEST_OUTPUT_BYTES of
# output and SAMPLE_TEST_MEMORY_MIB of address space, each bound stopping it
# with a line that names the bound. CTest's TIMEOUT lies 30 s above SECONDS,
# only for a launcher that itself hangs; the test sees its own budget as
# TEST_SECONDS, so that a script can plan the steps it bounds within it.
# Every test of the project is added so (test_suites() too).
include_guard(GLOBAL)

set(SAMPLE_TEST_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/support/bounded-test.sh)
# A test's report and its log are a few KiB, a build's log some hundreds.
set(SAMPLE_TEST_OUTPUT_BYTES 16777216)
# Every test program runs its suites within 256 MiB of address space (the
# most resident, 133 MiB, in HostileText/ErrorLine); the largest program a
# test script starts is gdb in bench/baselines.sh, which the release runs:
# 1.14 GiB of address space at its peak on a static deliverable, and below
# 1 GiB it loses its list now and then or aborts. A fault that allocates
# without end grew three test programs to 4.2 GB each. The sanitizers
# reserve terabytes of address space for their shadow memory, so their
# builds set their runtime's own limit instead
# (tests/unit/sanitizer_defaults.cpp).
if(SAMPLE_SANITIZE OR GROUNDTRUTH_REPLAY OR GROUNDTRUTH_FUZZ)
  set(SAMPLE_TEST_MEMORY_MIB 0)
else()
  set(SAMPLE_TEST_MEMORY_MIB 2048)
endif()
set(SAMPLE_TEST_TIMEOUT_MARGIN 30)

function(bounded_test name seconds)
  add_test(NAME ${name} COMMAND ${SAMPLE_TEST_LAUNCHER} ${seconds} ${SAMPLE_TEST_OUTPUT_BYTES}
           ${SAMPLE_TEST_MEMORY_MIB} ${ARGN})
  math(EXPR timeout "${seconds} + ${SAMPLE_TEST_TIMEOUT_MARGIN}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT TEST_SECONDS=${seconds})
endfunction()

# bounded_gtest_discover_tests(TARGET SECONDS [OPTION...]): TARGET's tests
# found by gtest_discover_tests (with OPTIONs), each started as
# bounded_test() starts a test, and the listing of them too.
function(bounded_gtest_discover_tests target seconds)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
    ${SAMPLE_TEST_LAUNCHER} ${seconds} ${SAMPLE_TEST_OUTPUT_BYTES} ${SAMPLE_TEST_MEMORY_MIB})
  math(EXPR timeout "${seconds} + ${SAMPLE_TEST_TIMEOUT_MARGIN}")
  gtest_discover_tests(${target} ${ARGN} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT TEST_SECONDS=${seconds})
endfunction()
