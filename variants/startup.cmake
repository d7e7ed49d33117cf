# The dynamic deliverables' start-up code is the C library's own crt1.o, with
# one change: its call of __libc_start_main binds to the oldest version of
# that symbol (GLIBC_2.0 on i386, GLIBC_2.2.5 on x86-64) instead of the
# GLIBC_2.34 one that glibc 2.34 and later write into crt1.o. Every glibc
# keeps the old version, which differs only in also accepting the init and
# fini functions that start-up code before 2.34 passed; this crt1.o passes
# none, and glibc 2.34 and later then run the program's .init_array
# themselves. The highest version the files need is then scanf's GLIBC_2.7,
# so they load on every glibc from 2.7.
#
# The copy is made at build time from the crt1.o that gcc would link, and gcc
# finds it first through -B (SAMPLE_<ARCH>_STARTUP_OPTIONS, shape_flags.cmake),
# in SAMPLE_<ARCH>_STARTUP_PREFIX's multilib folder (32/ for -m32). Sets
# SAMPLE_<ARCH>_STARTUP_OBJECT, and the targets sample_startup_<arch>.
set(SAMPLE_I386_LIBC_START_VERSION GLIBC_2.0)
set(SAMPLE_X86_64_LIBC_START_VERSION GLIBC_2.2.5)
foreach(arch i386 x86_64)
  string(TOUPPER ${arch} ARCH)
  set(flag ${SAMPLE_${ARCH}_LINK_OPTIONS})
  execute_process(COMMAND ${CMAKE_C_COMPILER} ${flag} -print-file-name=crt1.o
    OUTPUT_VARIABLE crt1 OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT IS_ABSOLUTE "${crt1}" OR NOT EXISTS "${crt1}")
    message(FATAL_ERROR " ${CMAKE_C_COMPILER} ${flag} finds no crt1.o (${crt1}): the C library's development files for ${arch} are missing")
  endif()
  # gcc looks for it in the -B folder's multilib folder, clang in the folder itself.
  set(multilib_dir .)
  if(CMAKE_C_COMPILER_ID STREQUAL "GNU")
    execute_process(COMMAND ${CMAKE_C_COMPILER} ${flag} -print-multi-directory
      OUTPUT_VARIABLE multilib_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  cmake_path(APPEND SAMPLE_${ARCH}_STARTUP_PREFIX ${multilib_dir} OUTPUT_VARIABLE dir)
  cmake_path(NORMAL_PATH dir)
  add_custom_command(
    OUTPUT ${dir}/crt1.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SAMPLE_OBJCOPY}
            --redefine-sym __libc_start_main=__libc_start_main@${SAMPLE_${ARCH}_LIBC_START_VERSION}
            ${crt1} ${dir}/crt1.o
    DEPENDS ${crt1}
    COMMENT "Start-up object for ${arch} calling __libc_start_main@${SAMPLE_${ARCH}_LIBC_START_VERSION}"
    VERBATIM)
  add_custom_target(sample_startup_${arch} DEPENDS ${dir}/crt1.o)
  set(SAMPLE_${ARCH}_STARTUP_OBJECT ${dir}/crt1.o)
endforeach()
