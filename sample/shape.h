// Source forms that keep a construct's shape where clang has no setting for
// it (variants/shape_flags.cmake holds the settings). GCC keeps each shape
// through its settings, and these forms leave its code as it would be
// without them.
#pragma once

#include <cstdint>

#if defined(__clang__)
// The value, as the optimiser sees it from here on, is one it cannot know:
// an empty asm statement takes it as an in-out operand and emits nothing.
// The switch's cases use it, so that no case folds to a constant and the
// switch cannot become a table of result values; the drivers use it after a
// conditional call, so that the next test is made on every path.
static inline __attribute__((always_inline)) int32_t opaque(int32_t v) {
  asm volatile("" : "+r"(v));
  return v;
}
// A call in tail position made as a jump on i386 too, where clang's sibling
// calls pass no argument that differs from the caller's own.
#define SAMPLE_TAIL_CALL [[clang::musttail]]
// `number` in a section of its own named .text, which clang emits after the
// file's code and the linker places in .text right after it; the reduced
// variant's zero bytes in one more, made by the assembler statement that
// clang emits before all code, so that the linker puts them between the two.
#define SAMPLE_TABLE_SECTION ".text"
#define SAMPLE_GAP_SECTION ".text.gap,\"ax\",@progbits"
#else
static inline __attribute__((always_inline)) int32_t opaque(int32_t v) { return v; }
#define SAMPLE_TAIL_CALL
// The "#" ends the section name as the assembler reads it, hiding the
// data-section flags GCC appends, so the table lands in the file's .text
// after the code before it; GCC emits the zero bytes' assembler statement
// where it stands.
#define SAMPLE_TABLE_SECTION ".text#"
#define SAMPLE_GAP_SECTION ".text"
#endif
