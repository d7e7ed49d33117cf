# Reads the deliverables' table and writes it as a C++ include, so that the
# tool's program model and the tests know the deliverables from the same rows.
# Sets SAMPLE_DELIVERABLE_ROWS: one "name;processor;linking;symbols;variant"
# string a row, with ';' replaced by ':' so that the rows form one CMake list;
# sample_deliverable_row() reads one.
set(SAMPLE_DELIVERABLES_TABLE ${CMAKE_CURRENT_LIST_DIR}/deliverables.tsv)
set(SAMPLE_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SAMPLE_DELIVERABLES_TABLE})

file(STRINGS ${SAMPLE_DELIVERABLES_TABLE} table_lines REGEX "^[^#]")
set(SAMPLE_DELIVERABLE_ROWS "")
set(table_include "// Written by CMake from variants/deliverables.tsv.\n")
foreach(line IN LISTS table_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
  list(LENGTH fields count)
  if(NOT count EQUAL 5)
    message(FATAL_ERROR "deliverables.tsv: a row needs five fields: ${line}")
  endif()
  list(GET fields 1 processor)
  list(GET fields 2 linking)
  list(GET fields 3 symbols)
  list(GET fields 4 variant)
  if(NOT processor MATCHES "^(i386|x86_64)$" OR NOT linking MATCHES "^(static|dynamic)$" OR
     NOT symbols MATCHES "^(kept|stripped)$" OR NOT variant MATCHES "^(full|reduced)$")
    message(FATAL_ERROR "deliverables.tsv: unknown processor, linking, symbols or variant: ${line}")
  endif()
  list(JOIN fields ":" row)
  list(APPEND SAMPLE_DELIVERABLE_ROWS ${row})
  list(JOIN fields "\", \"" args)
  string(APPEND table_include "DELIVERABLE(\"${args}\")\n")
endforeach()
file(CONFIGURE OUTPUT ${SAMPLE_GENERATED_DIR}/deliverables.inc CONTENT "${table_include}" @ONLY)

# sample_deliverable_row(ROW PREFIX): the fields of ROW, one of
# SAMPLE_DELIVERABLE_ROWS, as PREFIX_NAME, PREFIX_PROCESSOR (i386, x86_64),
# PREFIX_LINKING (static, dynamic), PREFIX_SYMBOLS (kept, stripped) and
# PREFIX_VARIANT (full, reduced), and PREFIX_SHAPE: the deliverable's shape
# as sample_deliverable() takes it (ARCH, LINK, STRIPPED, REDUCED).
function(sample_deliverable_row row prefix)
  string(REPLACE ":" ";" fields "${row}")
  set(index 0)
  foreach(column NAME PROCESSOR LINKING SYMBOLS VARIANT)
    list(GET fields ${index} ${column})
    set(${prefix}_${column} ${${column}} PARENT_SCOPE)
    math(EXPR index "${index} + 1")
  endforeach()
  set(shape ARCH ${PROCESSOR} LINK ${LINKING})
  if(SYMBOLS STREQUAL "stripped")
    list(APPEND shape STRIPPED)
  endif()
  if(VARIANT STREQUAL "reduced")
    list(APPEND shape REDUCED)
  endif()
  set(${prefix}_SHAPE ${shape} PARENT_SCOPE)
endfunction()
