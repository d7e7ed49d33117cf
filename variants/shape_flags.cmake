# Compiler and linker settings that give the sample's constructs their shape.
# Each setting is here once, with the reason it is needed; the deliverables
# and the fixtures that prove the checks can fail all take them from here.

set(SAMPLE_SHAPE_COMPILE_OPTIONS
  -O2
  -std=c++20
  # glibc maps scanf to a newer entry point under _GNU_SOURCE (predefined by
  # g++); without it the import stays __isoc99_scanf.
  -U_GNU_SOURCE
  # Position-dependent code: tables and `number` are read through absolute addresses.
  -fno-pie
  # No C++ runtime: nothing but the C library is linked.
  -fno-exceptions -fno-rtti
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
  # No debugging sections in any deliverable.
  -g0
)

# The one file whose calls in tail position must become jumps.
set(SAMPLE_SIBLING_CALL_SOURCES tailcalls.cpp)
set(SAMPLE_SIBLING_CALL_OPTIONS -foptimize-sibling-calls)

# Per processor: i386 code for the i686 class (conditional moves), with frame
# pointers, and without call-frame information, which i386 emits by default.
set(SAMPLE_I386_COMPILE_OPTIONS -m32 -march=i686 -fno-omit-frame-pointer
    -fno-asynchronous-unwind-tables -fno-unwind-tables)
set(SAMPLE_I386_LINK_OPTIONS -m32)
# x86-64 keeps its default asynchronous unwind tables: one FDE per function.
set(SAMPLE_X86_64_COMPILE_OPTIONS -m64)
set(SAMPLE_X86_64_LINK_OPTIONS -m64)

# Linked at the conventional fixed base; the link is driven by gcc (the
# target's linker language is C), so no C++ library comes along.
set(SAMPLE_LINK_OPTIONS -no-pie)
set(SAMPLE_STATIC_LINK_OPTIONS -static)

# The deliverables are linked by gcc as C programs; without this, CMake would
# add the C++ runtime libraries (-lstdc++ -lm) that their C++ sources imply,
# and only the linker's --as-needed default would keep them out.
set(CMAKE_CXX_IMPLICIT_LINK_LIBRARIES "")
set(CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "")
