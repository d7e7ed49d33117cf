# Compiler and linker settings that give the sample's constructs their shape.
# Each setting is here once, with the reason it is needed; the deliverables
# and the fixtures that prove the checks can fail all take them from here.

# The compiler family that shapes the deliverables, gcc or clang: the
# project's C++ compiler, or SAMPLE_COMPILER_FAMILY where a script reads these
# lists without configuring a project (cmake -DSAMPLE_COMPILER_FAMILY=... -P).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(SAMPLE_COMPILER_FAMILY gcc)
elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(SAMPLE_COMPILER_FAMILY clang)
elseif(NOT DEFINED SAMPLE_COMPILER_FAMILY)
  set(SAMPLE_COMPILER_FAMILY gcc)
endif()

# Both families: the language, the optimisation and what the program links.
set(sample_common_head
  -O2
  -std=c++20
  # glibc maps scanf to a newer entry point under _GNU_SOURCE (predefined by
  # g++); without it the import stays __isoc99_scanf.
  -U_GNU_SOURCE
  # Position-dependent code: tables and `number` are read through absolute addresses.
  -fno-pie
  # No C++ runtime: nothing but the C library is linked.
  -fno-exceptions -fno-rtti
)
# GCC: what keeps each construct in the shape the checks read.
set(sample_gcc_shape
  # Keep the switch a jump table of code addresses, not a table of results.
  -fno-tree-switch-conversion
  # Every function keeps its own body: no inlining, no clones, no merging.
  -fno-inline -fno-ipa-cp -fno-ipa-sra -fno-ipa-icf -fno-ipa-vrp
  # Do not let the compiler discover that the nonret functions never return,
  # which would drop the caller code after their calls.
  -fno-ipa-pure-const
  # Emit functions in source order, main included (not in .text.startup).
  -fno-reorder-functions -fno-toplevel-reorder
  # Keep "code after a non-returning call goes on to the next test".
  -fno-thread-jumps
  # Functions on 16-byte boundaries; no padding inside them, so a branch
  # target follows the code before it directly.
  -falign-functions=16 -falign-jumps=1 -falign-labels=1 -falign-loops=1
  # Calls are calls; only the tail-call file turns them into jumps (below).
  -fno-optimize-sibling-calls
)
# clang: the same aims; where clang has no option for one, the source keeps
# the shape (sample/shape.h says how).
set(sample_clang_shape
  # Every function keeps its own body: no inlining. clang clones and merges
  # no function at -O2 without link-time optimisation.
  -fno-inline
  # Functions on 16-byte boundaries; loops not padded to one inside them.
  -falign-functions=16 -falign-loops=1
  # Calls are calls; only the tail-call file turns them into jumps (below).
  -fno-optimize-sibling-calls
  # Each call keeps its own continuation: no tails merged, which would make
  # two call sites of one function one call, or the code after one call the
  # target of another branch's jump; and a short tail that ends in a return
  # is copied to each branch that reaches it instead.
  "SHELL:-mllvm -enable-tail-merge=false"
  "SHELL:-mllvm -tail-dup-size=4"
)
# Both families: no debugging sections in any deliverable, and the hardening
# that a distribution's compiler may enable by default, each of which adds
# code or imports: stack canaries (__stack_chk_fail), fortified calls
# (__printf_chk), endbr/notrack prefixes, stack probes and zeroed locals.
# Debian 12's GCC enables none of them, so saying so changes nothing there.
set(sample_common_hardening
  -g0
  -fno-stack-protector -U_FORTIFY_SOURCE -U_GLIBCXX_ASSERTIONS
  -fcf-protection=none -fno-stack-clash-protection
  -ftrivial-auto-var-init=uninitialized
)
# Zeroed registers at returns, which clang knows from version 15 on.
set(sample_zero_call_used_regs -fzero-call-used-regs=skip)
# Both families: no link-time optimisation, and calls into the C library
# through the PLT (defaults that distributions change).
set(sample_common_tail -fno-lto -fplt)

set(SAMPLE_SHAPE_COMPILE_OPTIONS ${sample_common_head} ${sample_${SAMPLE_COMPILER_FAMILY}_shape}
  ${sample_common_hardening})
if(NOT (SAMPLE_COMPILER_FAMILY STREQUAL "clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15))
  list(APPEND SAMPLE_SHAPE_COMPILE_OPTIONS ${sample_zero_call_used_regs})
endif()
list(APPEND SAMPLE_SHAPE_COMPILE_OPTIONS ${sample_common_tail})
# clang from version 16 reads options from configuration files that a
# distribution may install beside it; none is read.
if(SAMPLE_COMPILER_FAMILY STREQUAL "clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 16)
  list(APPEND SAMPLE_SHAPE_COMPILE_OPTIONS --no-default-config)
  set(sample_no_default_config --no-default-config)
endif()

# The one file whose calls in tail position must become jumps.
set(SAMPLE_SIBLING_CALL_SOURCES tailcalls.cpp)
set(SAMPLE_SIBLING_CALL_OPTIONS -foptimize-sibling-calls)

# Per processor: i386 code for the i686 class (conditional moves), with frame
# pointers, and without call-frame information, which i386 emits by default.
# The tuning is said too, as GCC derives it from -march (or its configuration).
set(SAMPLE_I386_COMPILE_OPTIONS -m32 -march=i686 -mtune=i686 -fno-omit-frame-pointer
    -fno-asynchronous-unwind-tables -fno-unwind-tables)
set(SAMPLE_I386_LINK_OPTIONS -m32)
# x86-64: the baseline processor, no frame pointer, and asynchronous unwind
# tables (one FDE per function), GCC's defaults, which distributions change.
set(SAMPLE_X86_64_COMPILE_OPTIONS -m64 -march=x86-64 -mtune=generic -fomit-frame-pointer
    -fasynchronous-unwind-tables)
set(SAMPLE_X86_64_LINK_OPTIONS -m64)

# Linked at the conventional fixed base; the link is driven by the C
# compiler (the target's linker language is C), so no C++ library comes along.
# Every other link default is said too, as Debian 12's GCC and GNU ld apply it
# (gcc -dumpspecs, ld --help), so that a toolchain with other defaults (-pie,
# -z now, --no-as-needed, another build-id style, ...) links the same file.
set(SAMPLE_LINK_OPTIONS -no-pie -fuse-ld=bfd
  -Wl,--hash-style=gnu -Wl,--as-needed -Wl,--build-id=sha1
  -Wl,-z,relro -Wl,-z,lazy -Wl,-z,separate-code -Wl,-z,noexecstack
  -Wl,-z,max-page-size=0x1000 -Wl,-z,common-page-size=0x1000
  -Wl,-z,nopack-relative-relocs)
if(SAMPLE_COMPILER_FAMILY STREQUAL "clang")
  # clang links GCC's runtime library and unwinder, as Debian's clang does,
  # not the compiler-rt and libunwind that other builds of clang default to.
  list(APPEND SAMPLE_LINK_OPTIONS --rtlib=libgcc --unwindlib=libgcc ${sample_no_default_config})
endif()
set(SAMPLE_DYNAMIC_LINK_OPTIONS -Wl,--eh-frame-hdr)
# GCC asks for no .eh_frame_hdr in a static link; the x86-64 file's
# call-frame entries are read from .eh_frame itself.
set(SAMPLE_STATIC_LINK_OPTIONS -static -Wl,--no-eh-frame-hdr)
# The dynamic links start up from the build's own copy of crt1.o, which
# startup.cmake makes in these folders (it says why); gcc finds it first
# through -B.
foreach(arch i386 x86_64)
  string(TOUPPER ${arch} ARCH)
  set(SAMPLE_${ARCH}_STARTUP_PREFIX ${PROJECT_BINARY_DIR}/startup/${arch})
  set(SAMPLE_${ARCH}_STARTUP_OPTIONS -B${SAMPLE_${ARCH}_STARTUP_PREFIX}/)
endforeach()

# sample_drop_inherited_flags(): in the calling directory, the flags that the
# environment (CFLAGS, CXXFLAGS, LDFLAGS) and the build type (-O3 -DNDEBUG)
# put on every command line are removed, so that the deliverables and
# fixtures defined there take their shape from the lists above alone. The
# removed flags are kept in SAMPLE_INHERITED_COMPILE_FLAGS and
# SAMPLE_INHERITED_LINK_FLAGS for sample_inherit_flags().
macro(sample_drop_inherited_flags)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _sample_config)
  set(SAMPLE_INHERITED_COMPILE_FLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_sample_config}}")
  set(SAMPLE_INHERITED_LINK_FLAGS "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${_sample_config}}")
  separate_arguments(SAMPLE_INHERITED_COMPILE_FLAGS NATIVE_COMMAND "${SAMPLE_INHERITED_COMPILE_FLAGS}")
  separate_arguments(SAMPLE_INHERITED_LINK_FLAGS NATIVE_COMMAND "${SAMPLE_INHERITED_LINK_FLAGS}")
  foreach(_sample_suffix "" _DEBUG _RELEASE _RELWITHDEBINFO _MINSIZEREL _${_sample_config})
    foreach(_sample_var CMAKE_C_FLAGS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
      set(${_sample_var}${_sample_suffix} "")
    endforeach()
  endforeach()
  set(SAMPLE_INHERITED_FLAGS_DROPPED ON)
endmacro()

# sample_inherit_flags(TARGET): gives an ordinary program (a test) of such a
# directory the flags that sample_drop_inherited_flags() removed there.
function(sample_inherit_flags target)
  target_compile_options(${target} PRIVATE ${SAMPLE_INHERITED_COMPILE_FLAGS})
  target_link_options(${target} PRIVATE ${SAMPLE_INHERITED_COMPILE_FLAGS} ${SAMPLE_INHERITED_LINK_FLAGS})
endfunction()

# The deliverables are linked by gcc as C programs; without this, CMake would
# add the C++ runtime libraries (-lstdc++ -lm) that their C++ sources imply,
# and only the linker's --as-needed default would keep them out.
set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
set(CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "")
