// A switch dispatched through a table of code addresses, and a sum over a
// variable number of arguments.
#include <cstdarg>
#include <cstdio>

#include "sample.h"
#include "shape.h"
#include "value.h"

extern "C" {

// Twenty dense cases: the compiler dispatches them with one bounds check and
// one indirect jump. Each case reads v through opaque(), so that no case's
// result is a constant that a table of values could hold. The second argument
// of the full variant is never read.
#ifdef SAMPLE_REDUCED
int SwitchStatement(int v) {
#else
int SwitchStatement(int v, int /*w*/) {
#endif
  // Compared and used as an index in one register (clang's x86-64 code).
  v = opaque(v);
  switch (v) {
    case 0: return wrap_add(opaque(v), 11);
    case 1: return wrap_add(opaque(v), 10);
    case 2: return wrap_sub(opaque(v), 12);
    case 3: return wrap_mul(opaque(v), 31);
    case 4: return opaque(v) / 42;
    case 5: return opaque(v) % 57;
    case 6: return wrap_mul(opaque(v), 4);
    case 7: return opaque(v) >> 3;
    case 8: return opaque(v) ^ 0xFE;
    case 9: return opaque(v) & 0x44;
    case 10: return opaque(v) | 0x21;
    case 11: return wrap_add(opaque(v), 110);
    case 12: return wrap_sub(opaque(v), 112);
    case 13: return wrap_mul(opaque(v), 133);
    case 14: return opaque(v) / 142;
    case 15: return opaque(v) % 157;
    case 16: return wrap_mul(opaque(v), 4096);
    case 17: return opaque(v) >> 13;
    case 18: return opaque(v) ^ 0x1FE;
    case 19: return opaque(v) & 0x144;
    default: return opaque(v);
  }
}

#ifndef SAMPLE_REDUCED
int VariableNumberArgs(int count, ...) {
  va_list args;
  va_start(args, count);
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    int value = va_arg(args, int);
    printf("%d\n", value);
    sum = wrap_add(sum, value);
  }
  va_end(args);
  return sum;
}
#endif

}  // extern "C"
