# cmake -DPROGRAM=... -DOUT=... -DWORKING_DIRECTORY=... -DLAUNCHER=...
#       -DOUTPUT_BYTES=... -DMEMORY_MIB=... -DTIMEOUT_MARGIN=... -P list_suites.cmake
# Writes OUT, a CTest file with one test per GoogleTest suite of PROGRAM: the
# program run with --gtest_filter=SUITE.* in WORKING_DIRECTORY, by LAUNCHER
# within its bounds (tests/bounded_test.cmake). A suite takes a second or
# two; one still running after suite_seconds has hung and fails, rather than
# wait for CTest's default of 1500.
set(suite_seconds 300)
math(EXPR suite_timeout "${suite_seconds} + ${TIMEOUT_MARGIN}")
execute_process(COMMAND ${PROGRAM} --gtest_list_tests TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}): ${errors}")
endif()
# A suite's line starts the line and ends its name with a dot (a comment on
# its type may follow); its tests' lines are indented.
string(REGEX MATCHALL "\n[^ \n]+\\." suite_lines "\n${listing}")
set(content "# Written by list_suites.cmake from ${PROGRAM} --gtest_list_tests.\n")
set(count 0)
foreach(line IN LISTS suite_lines)
  string(REGEX REPLACE "^\n(.+)\\.$" "\\1" suite "${line}")
  string(APPEND content
    "add_test([==[${suite}]==] [==[${LAUNCHER}]==] ${suite_seconds} ${OUTPUT_BYTES} ${MEMORY_MIB}"
    " [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
    " SKIP_RETURN_CODE 77 TIMEOUT ${suite_timeout} ENVIRONMENT TEST_SECONDS=${suite_seconds})\n")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE ${OUT} "${content}")
