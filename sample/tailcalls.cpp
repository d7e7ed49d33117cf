// Calls in tail position. This file alone is compiled with sibling-call
// optimisation, so the tail calls below become jumps.
#include <cstdio>

#include "sample.h"
#include "shape.h"
#include "value.h"

extern "C" {

#ifndef SAMPLE_REDUCED
// The hard pair reach each other only through jumps: from most starting
// values the chain never ends, and its stack stays flat however long it runs.
int TailCallHardCallee(int c) {
  if (c < 30) {
    int v = wrap_mul(c, 49);
    printf("%d\n", v | 0x1000);
    return wrap_add(v, 2);
  }
  printf("%d\n", wrap_mul(c, 10));
  SAMPLE_TAIL_CALL return TailCallHardCaller(wrap_sub(c, 2));
}

int TailCallHardCaller(int a) {
  int t = wrap_sub(a, 1);
  int u = t < 11 ? (t | 0x4000) : (t & 0xFFFF);
  SAMPLE_TAIL_CALL return TailCallHardCallee(wrap_mul(u, 10));
}
#endif

int TailCallee(int v) {
  printf("%d\n", v);
  return v > 19 ? wrap_sub(v, 2) : wrap_add(v, 2);
}

int TailCaller(int a) {
  int t = wrap_add(a, 1);
  if (t > 10) SAMPLE_TAIL_CALL return TailCallee(t | 0x21);
  return wrap_add(TailCallee(wrap_mul(t, 10)), 10);
}

}  // extern "C"
