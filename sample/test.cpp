// The driver: reads its numbers and calls each construct in a fixed order.
// It checks nothing; numbers that scanf does not convert stay 0.
#include <cstdio>

#include "sample.h"
#include "shape.h"
#include "value.h"

extern "C" {

#ifndef SAMPLE_REDUCED
int main() {
  int x = 0;
  int y = 0;
  scanf("%d %d", &x, &y);

  TailCaller(x);
  SwitchStatement(x, y);
  int s1 = VariableNumberArgs(5, x, wrap_add(x, 1), y, y / 5, wrap_mul(y, 5));
  int s2 = VariableNumberArgs(3, wrap_mul(s1, 3), y / 4, wrap_add(s1, y));
  TailCallHardCaller(s2);
  if (s1 < 10) NonReturnCallTestEasy(s1);
  // Tested again after that call, as if it could return with any s1.
  if (opaque(s1) > 100) NonReturnCallTestHard(s1);
  return DataInText(s1);
}
#else
int main() {
  int x = 0;
  scanf("%d", &x);

  TailCaller(x);
  SwitchStatement(x);
  if (x < 10) NonReturnCallTestEasy(x);
  if (opaque(x) > 100) NonReturnCallTestHard(x);
  DataInText(x);
  return 0;
}
#endif

}  // extern "C"
