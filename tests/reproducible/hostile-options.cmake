# cmake -DSOURCE_DIR=... [-DSAMPLE_COMPILER_FAMILY=gcc|clang
#       -DCMAKE_CXX_COMPILER_VERSION=...] -P hostile-options.cmake
#
# Prints, for every option that variants/shape_flags.cmake pins, the option a
# hostile toolchain would set by default in its place, one line
# "WHEN<TAB>PINNED<TAB>OPPOSITE", where WHEN says which of the deliverables'
# command lines the pinned option is on:
#   always          all of them
#   m32, m64        those of one processor (they hold -m32 or -m64)
#   static, dynamic the static links, and all the others
#   source:FILE     the compile of FILE
# The opposites are derived from the options' form (-fno-X and -fX, -UX and
# -DX, -Wl,-z,noX and -Wl,-z,X, -Wl,--no-X and -Wl,--X); an option with a
# value takes another from the table below. A pinned option that no rule
# turns into an opposite, or a list of them whose command lines are not
# known here, stops the script: a newly pinned option is injected, or the
# hostile build fails, never left out unseen. An option that cannot be
# opposed says why, in a line "WHEN<TAB>PINNED<TAB>none<TAB>REASON".
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=... -P hostile-options.cmake")
endif()
# The lists only; the folders the build would make are not needed here.
set(PROJECT_BINARY_DIR "<build>")
include(${SOURCE_DIR}/variants/shape_flags.cmake)

# Which command lines each list of pinned options is on.
set(when_SAMPLE_SHAPE_COMPILE_OPTIONS always)
set(when_SAMPLE_LINK_OPTIONS always)
set(when_SAMPLE_I386_COMPILE_OPTIONS m32)
set(when_SAMPLE_I386_LINK_OPTIONS m32)
set(when_SAMPLE_I386_STARTUP_OPTIONS m32)
set(when_SAMPLE_X86_64_COMPILE_OPTIONS m64)
set(when_SAMPLE_X86_64_LINK_OPTIONS m64)
set(when_SAMPLE_X86_64_STARTUP_OPTIONS m64)
set(when_SAMPLE_STATIC_LINK_OPTIONS static)
set(when_SAMPLE_DYNAMIC_LINK_OPTIONS dynamic)
set(when_SAMPLE_SIBLING_CALL_OPTIONS "source:${SAMPLE_SIBLING_CALL_SOURCES}")

# Another value for an option of the form NAME=VALUE: the one a hardening or
# tuning toolchain picks, or any other that changes the code.
set(other_-O2 -O3)
set(other_-g0 -g3)
set(other_-std=c++20 -std=gnu++17)
set(other_-no-pie -pie)
set(other_-m32 -m64)
set(other_-m64 -m32)
set(other_-fno-stack-protector -fstack-protector-strong)
set(other_-Wl,-z,lazy -Wl,-z,now)
set(value_-falign-functions 64)
set(value_-falign-loops 32)
set(value_-fcf-protection full)
set(value_-ftrivial-auto-var-init zero)
set(value_-march native)
set(value_-mtune native)
set(value_-D_FORTIFY_SOURCE 3)
set(value_-Wl,--hash-style both)
set(value_-Wl,--build-id md5)
set(value_-Wl,-z,max-page-size 0x200000)
set(value_-Wl,-z,common-page-size 0x10000)
# Those of one family's pins: GCC's label alignments, and the zeroed
# registers where the compiler knows the option.
if(SAMPLE_COMPILER_FAMILY STREQUAL "clang")
  set(value_--rtlib compiler-rt)
  set(value_--unwindlib libunwind)
else()
  set(value_-falign-jumps 32)
  set(value_-falign-labels 32)
endif()
if("--no-default-config" IN_LIST SAMPLE_SHAPE_COMPILE_OPTIONS)
  set(skip_--no-default-config "it has no opposite: a configuration file of the toolchain's is what it keeps out")
endif()
if("-fzero-call-used-regs=skip" IN_LIST SAMPLE_SHAPE_COMPILE_OPTIONS)
  set(value_-fzero-call-used-regs all)
endif()
set(skip_-static "it chooses the linking, and a dynamic link has no option to take it back")

# -fuse-ld: another linker, if one is installed.
foreach(linker gold lld mold)
  find_program(other_linker NAMES ld.${linker})
  if(other_linker)
    set(value_-fuse-ld ${linker})
    break()
  endif()
endforeach()
if(NOT value_-fuse-ld)
  set(skip_-fuse-ld=bfd "no other linker (ld.gold, ld.lld, ld.mold) is installed")
endif()

# opposite(OUT OPTION): OPTION's opposite, or "" when no rule gives one.
function(opposite out option)
  set(result "")
  if(DEFINED other_${option})
    set(result ${other_${option}})
    set_property(GLOBAL APPEND PROPERTY used_entries other_${option})
  elseif(option MATCHES "^(-f|-Wl,--)no-([^=]+)$")
    set(result "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  elseif(option MATCHES "^-Wl,-z,no([^=]+)$")
    set(result "-Wl,-z,${CMAKE_MATCH_1}")
  elseif(option MATCHES "^(-f[^=]+|-m[^=]+|--[a-z]+|-Wl,--[^=]+|-Wl,-z,[^=]+)=(.+)$")
    if(DEFINED value_${CMAKE_MATCH_1} AND NOT value_${CMAKE_MATCH_1} STREQUAL CMAKE_MATCH_2)
      set(result "${CMAKE_MATCH_1}=${value_${CMAKE_MATCH_1}}")
      set_property(GLOBAL APPEND PROPERTY used_entries value_${CMAKE_MATCH_1})
    endif()
  elseif(option MATCHES "^-f(.+)$")
    set(result "-fno-${CMAKE_MATCH_1}")
  elseif(option MATCHES "^-Wl,-z,(.+)$")
    set(result "-Wl,-z,no${CMAKE_MATCH_1}")
  elseif(option MATCHES "^-Wl,--(.+)$")
    set(result "-Wl,--no-${CMAKE_MATCH_1}")
  elseif(option MATCHES "^-U(.+)$")
    set(result "-D${CMAKE_MATCH_1}")
    if(DEFINED value_-D${CMAKE_MATCH_1})
      set(result "-D${CMAKE_MATCH_1}=${value_-D${CMAKE_MATCH_1}}")
      set_property(GLOBAL APPEND PROPERTY used_entries value_-D${CMAKE_MATCH_1})
    endif()
  elseif(option MATCHES "^-D([^=]+)")
    set(result "-U${CMAKE_MATCH_1}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

get_cmake_property(variables VARIABLES)
list(FILTER variables INCLUDE REGEX "^SAMPLE_.*_OPTIONS$")
set(lines "")
set(unknown "")
foreach(list_name IN LISTS variables)
  if(NOT DEFINED when_${list_name})
    message(FATAL_ERROR "variants/shape_flags.cmake pins ${list_name}; say in ${CMAKE_CURRENT_LIST_FILE} "
      "which command lines its options are on")
  endif()
  set(when ${when_${list_name}})
  foreach(option IN LISTS ${list_name})
    if(option MATCHES "^-B")
      list(APPEND lines "${when}\t${option}\tnone\ta folder the build makes, which nothing else names")
      continue()
    elseif(option MATCHES "^SHELL:-mllvm ")
      list(APPEND lines "${when}\t${option}\tnone\tclang's code generator takes each of its options once, and no toolchain gives one by default")
      continue()
    elseif(DEFINED skip_${option})
      set_property(GLOBAL APPEND PROPERTY used_entries skip_${option})
      list(APPEND lines "${when}\t${option}\tnone\t${skip_${option}}")
      continue()
    endif()
    opposite(hostile "${option}")
    if(hostile STREQUAL "")
      list(APPEND unknown "${option} (${list_name})")
    elseif(NOT "${hostile}" MATCHES "^[-A-Za-z0-9_=.,+]+$")
      message(FATAL_ERROR "the opposite of ${option}, ${hostile}, cannot stand in a wrapper script")
    else()
      list(APPEND lines "${when}\t${option}\t${hostile}")
    endif()
  endforeach()
endforeach()
if(unknown)
  list(JOIN unknown ", " unknown)
  message(FATAL_ERROR "no opposite known for the pinned options ${unknown}: give one in ${CMAKE_CURRENT_LIST_FILE}")
endif()
# The other way round: an entry of the tables above that no pinned option
# uses is a pin that was dropped (or misspelt), which nothing else would see.
get_property(used GLOBAL PROPERTY used_entries)
get_cmake_property(entries VARIABLES)
list(FILTER entries INCLUDE REGEX "^(other|value|skip)_-")
list(REMOVE_ITEM entries ${used})
if(entries)
  list(JOIN entries ", " entries)
  message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} opposes options that nothing pins any more: ${entries}")
endif()

# An option pinned twice (-m32 for compiling and linking) is listed once.
list(REMOVE_DUPLICATES lines)
list(JOIN lines "\n" text)
execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${text}")
