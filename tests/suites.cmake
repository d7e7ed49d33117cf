# test_suites(TARGET): TARGET's GoogleTest suites, one CTest test each, found
# after each build by listing the program's tests (tests/list_suites.cmake).
# A suite runs in one process, so what its tests share (a deliverable read and
# disassembled once, the tool's output on it) is made once per suite: one
# process per test, as CTest's own discovery runs them, would make it again
# for every test. TARGET gets the tests' main (support/test_main.cpp), whose status 77
# for a suite with every test skipped CTest reports as a skip. Each suite runs
# within the bounds of tests/bounded_test.cmake.
include_guard(GLOBAL)
find_package(GTest REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/bounded_test.cmake)

add_library(test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/support/test_main.cpp)
target_link_libraries(test_main PUBLIC GTest::gtest)

function(test_suites target)
  target_link_libraries(${target} PRIVATE test_main)
  set(suites_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DOUT=${suites_file}
            -DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -DLAUNCHER=${SAMPLE_TEST_LAUNCHER}
            -DOUTPUT_BYTES=${SAMPLE_TEST_OUTPUT_BYTES} -DMEMORY_MIB=${SAMPLE_TEST_MEMORY_MIB}
            -DTIMEOUT_MARGIN=${SAMPLE_TEST_TIMEOUT_MARGIN} -P ${PROJECT_SOURCE_DIR}/tests/list_suites.cmake
    VERBATIM)
  # Until the program is built, its place holds a test that fails.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS \"${suites_file}\")\n"
    "  include(\"${suites_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
