// A switch dispatched through a table of code addresses, and a sum over a
// variable number of arguments.
#include <cstdarg>
#include <cstdio>

#include "sample.h"
#include "value.h"

extern "C" {

// Twenty dense cases: the compiler dispatches them with one bounds check and
// one indirect jump. The second argument of the full variant is never read.
#ifdef SAMPLE_REDUCED
int SwitchStatement(int v) {
#else
int SwitchStatement(int v, int /*w*/) {
#endif
  switch (v) {
    case 0: return wrap_add(v, 11);
    case 1: return wrap_add(v, 10);
    case 2: return wrap_sub(v, 12);
    case 3: return wrap_mul(v, 31);
    case 4: return v / 42;
    case 5: return v % 57;
    case 6: return wrap_mul(v, 4);
    case 7: return v >> 3;
    case 8: return v ^ 0xFE;
    case 9: return v & 0x44;
    case 10: return v | 0x21;
    case 11: return wrap_add(v, 110);
    case 12: return wrap_sub(v, 112);
    case 13: return wrap_mul(v, 133);
    case 14: return v / 142;
    case 15: return v % 157;
    case 16: return wrap_mul(v, 4096);
    case 17: return v >> 13;
    case 18: return v ^ 0x1FE;
    case 19: return v & 0x144;
    default: return v;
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
