# Writes one fuzz input of the split layout (see read_and_check_fuzzer.cpp):
#   cmake -DOUT=... -DMAGIC=... -DSEPARATOR=... -DFILE=... -DTWIN=... -DRANGES=0|1
#         -DSTARTS=start,start,... -P combine_parts.cmake
# STARTS holds the list's lines, comma-separated (a start, or with RANGES
# "start end"); an empty TWIN gives an input without one.
set(parts_dir ${OUT}.parts)
file(MAKE_DIRECTORY ${parts_dir})
file(WRITE ${parts_dir}/head "${MAGIC}${RANGES}")
file(WRITE ${parts_dir}/separator "${SEPARATOR}")
file(WRITE ${parts_dir}/no-twin "")
if(NOT TWIN)
  set(TWIN ${parts_dir}/no-twin)
endif()
string(REPLACE "," "\n" list_text "${STARTS}")
file(WRITE ${parts_dir}/list "${list_text}\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E cat ${parts_dir}/head ${FILE} ${parts_dir}/separator ${TWIN}
          ${parts_dir}/separator ${parts_dir}/list
  OUTPUT_FILE ${OUT} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${parts_dir})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot write ${OUT}")
endif()
