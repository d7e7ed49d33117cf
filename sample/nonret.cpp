// Functions that never come back to their callers: on every argument that
// the drivers pass, each path ends in exit(), directly or through the pair
// NonReturnCall1/NonReturnCall2. Only exit() is known to the compiler as
// non-returning, so every call between these functions keeps its return path.
#include <cstdlib>

#include "sample.h"
#include "value.h"

extern "C" {

int NonReturnCall1(int a) {
  if (a <= 10) exit(1);
  NonReturnCall2(wrap_sub(a, 10));
  return 0;
}

int NonReturnCall2(int a) {
  if (a > 9) exit(0);
  NonReturnCall1(wrap_add(a, 10));
  return 1;
}

int NonReturnCallTestHard(int a) {
  if (a < 10) {
    NonReturnCall1(wrap_add(a, 10));
  } else if (a < 20) {
    NonReturnCall2(a);
  } else {
    NonReturnCall1(wrap_sub(a, 10));
  }
  return 0;
}

// The status-0 branch is written first so that its call is laid out right
// before the exit(-1) path: the bytes after that call belong to the other
// branch, not to a return.
int NonReturnCallTestEasy(int a) {
  if (a < 10) exit(0);
  exit(-1);
}

}  // extern "C"
