# Sets TESTS_MISSING to what the tests need and this machine lacks. ./build.sh
# configures before ./test.sh has installed the test tools, and must work with
# whatever part of them a machine has: the tests are configured only when all
# of these are found (the ones not found are looked for again at the next
# configure, as CMake does for every NOTFOUND result).
set(TESTS_MISSING "")
find_package(GTest QUIET)
if(NOT GTest_FOUND OR NOT TARGET GTest::gmock)
  list(APPEND TESTS_MISSING "GoogleTest and GoogleMock")
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TRUTH_LIBELF QUIET IMPORTED_TARGET libelf)
endif()
if(NOT TRUTH_LIBELF_FOUND)
  list(APPEND TESTS_MISSING "pkg-config module libelf")
endif()
foreach(tool IN ITEMS readelf objdump dot sha256sum jq chromium)
  string(TOUPPER "${tool}_TOOL" variable)
  find_program(${variable} NAMES ${tool})
  if(NOT ${variable})
    list(APPEND TESTS_MISSING ${tool})
  endif()
endforeach()
