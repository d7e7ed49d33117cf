// The physical limit of the endless chain: the same trace line, written with
// the C library's formatted output in a plain loop, with nothing else to do.
#include <cstdio>

int main() {
  for (;;) std::printf("%d\n", 4369100);
}
