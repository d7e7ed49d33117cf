// A table of values placed inside the code section, right after the code
// that reads it.
#include "sample.h"
#include "shape.h"

extern "C" {

int DataInText(int v) {
  int index = v > 10 ? v % 5 : (v + 10) % 5;
  // Below -10 the remainder is negative; fold it back into the table so that
  // nothing before `number` is ever read. From -10 up the index is unchanged.
  if (index < 0) index += 5;
  return number[index];
}

#ifdef SAMPLE_REDUCED
// Forty-eight zero bytes that nothing refers to, between the end of
// DataInText (padded to 16 bytes) and the table.
asm(".pushsection " SAMPLE_GAP_SECTION "\n\t.balign 16\n\t.zero 48\n\t.popsection");
#endif

__attribute__((section(SAMPLE_TABLE_SECTION), aligned(16), used))
const int number[5] = {4657, 43937, 17161, 26795, 35103};

}  // extern "C"
