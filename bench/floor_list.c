/* The LIST floor: one read per directory record and the formatted lines in 64 KiB writes. */
#include "floor.h"

int main(void) {
  readInput();
  Dir d;
  loadDir(&d, kProject);
  announce(0);
  countAndMenu(d.last - 1, 0);
  emits(" NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS BYTE");
  for (int e = 2; e <= d.last; ++e) {
    const uint8_t* p = d.bytes + (size_t)(e - 1) * 32;
    char name[16];
    for (int i = 0; i < 16; i += 2) {
      const int w = word(p + i);
      name[i] = (char)(w == 0 ? ' ' : p[i]);
      name[i + 1] = (char)(w == 0 || w < 256 ? ' ' : p[i + 1]);
    }
    emits("\r\n");
    emit(name, 16);
    num(p[16], 3);
    emits("   ");
    num(p[17], 3);
    for (int w = 18; w <= 30; w += 2)
      if (w != 20) num(word(p + w), 5);
  }
  countAndMenu(d.last - 1, 0);
  emits("\r\n");
  flushOut();
  return 0;
}
