# The options one deliverable is built with, put together from the lists in
# shape_flags.cmake: sample_deliverable() builds with them, and the build's
# record of them (the manifest's "recorded_by_build") is written from them,
# so that the record cannot say other than what the build does.

# sample_deliverable_options(PREFIX ARCH i386|x86_64 LINK static|dynamic
#                            [STRIPPED] [REDUCED])
#
# Sets PREFIX_COMPILE_OPTIONS (for every source), PREFIX_LINK_OPTIONS and
# PREFIX_SOURCE_OPTIONS (added for the sources in SAMPLE_SIBLING_CALL_SOURCES
# only), each in the order they stand on the command lines. STRIPPED is taken
# and changes nothing: a stripped file is a copy of its twin's link.
function(sample_deliverable_options prefix)
  cmake_parse_arguments(D "STRIPPED;REDUCED" "ARCH;LINK" "" ${ARGN})
  if(NOT D_ARCH MATCHES "^(i386|x86_64)$" OR NOT D_LINK MATCHES "^(static|dynamic)$" OR D_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sample_deliverable_options: ARCH i386|x86_64 LINK static|dynamic, not: ${ARGN}")
  endif()
  string(TOUPPER ${D_ARCH} arch)
  set(compile ${SAMPLE_SHAPE_COMPILE_OPTIONS} ${SAMPLE_${arch}_COMPILE_OPTIONS})
  if(D_REDUCED)
    list(APPEND compile -DSAMPLE_REDUCED)
  endif()
  set(link ${SAMPLE_LINK_OPTIONS} ${SAMPLE_${arch}_LINK_OPTIONS})
  if(D_LINK STREQUAL "static")
    list(APPEND link ${SAMPLE_STATIC_LINK_OPTIONS})
  else()
    list(APPEND link ${SAMPLE_DYNAMIC_LINK_OPTIONS} ${SAMPLE_${arch}_STARTUP_OPTIONS})
  endif()
  set(${prefix}_COMPILE_OPTIONS ${compile} PARENT_SCOPE)
  set(${prefix}_LINK_OPTIONS ${link} PARENT_SCOPE)
  set(${prefix}_SOURCE_OPTIONS ${SAMPLE_SIBLING_CALL_OPTIONS} PARENT_SCOPE)
endfunction()

# sample_write_build_record(FILE): writes FILE, the C++ include that
# tools/groundtruth/program/build_settings.cpp reads, one braced
# BuildSettings a deliverable in the table's order, with the options
# sample_deliverable_options() gives its row.
#
# An option that names a file or folder the build makes (the -B folder of the
# dynamic links' start-up object) is recorded with the build folder's path
# written as <build>, e.g. -B<build>/startup/i386/: the record is the same
# from every build folder, and no manifest holds a path of the machine that
# built it.
function(sample_write_build_record file)
  list(LENGTH SAMPLE_SIBLING_CALL_SOURCES count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "sample_write_build_record: BuildSettings holds one source with options of its own")
  endif()
  set(text "// Written by CMake (variants/deliverable_options.cmake) from the options the deliverables are built with.\n")
  foreach(row IN LISTS SAMPLE_DELIVERABLE_ROWS)
    sample_deliverable_row("${row}" row)
    sample_deliverable_options(options ${row_SHAPE})
    foreach(list_name COMPILE_OPTIONS LINK_OPTIONS SOURCE_OPTIONS)
      set(quoted "")
      # A "SHELL:" group is recorded as the words it puts on the command line.
      set(words "")
      foreach(option IN LISTS options_${list_name})
        if(option MATCHES "^SHELL:(.*)$")
          separate_arguments(group UNIX_COMMAND "${CMAKE_MATCH_1}")
          list(APPEND words ${group})
        else()
          list(APPEND words "${option}")
        endif()
      endforeach()
      foreach(option IN LISTS words)
        string(REPLACE "${PROJECT_BINARY_DIR}/" "<build>/" option "${option}")
        if(option MATCHES "[\"\\\\]")
          message(FATAL_ERROR "sample_write_build_record: ${option} holds a quote or a backslash")
        endif()
        list(APPEND quoted "\"${option}\"")
      endforeach()
      list(JOIN quoted ", " joined)
      set(${list_name} "{${joined}}")
    endforeach()
    string(APPEND text "{\"${row_NAME}\", ${COMPILE_OPTIONS}, ${LINK_OPTIONS}, "
      "\"${SAMPLE_SIBLING_CALL_SOURCES}\", ${SOURCE_OPTIONS}},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
