/* The LIST floor: start-up, the catalog in one read, each entry's line formatted straight into
 * the console buffer, the console bytes in one write. */
#include "floor.h"

int main(void) {
  readInput();
  startUp();
  Dir d;
  loadDir(&d);
  announce(0);
  countAndMenu(d.last - 1);
  EMITS(" NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS BYTE");
  enum { kLine = 2 + ENTRY_NAME_BYTES + 3 + 3 + 3 + 6 * 5 };
  for (int e = 2; e <= d.last; ++e) {
    const uint8_t* p = entry(&d, e);
    char* o = room(kLine);
    o[0] = '\r';
    o[1] = '\n';
    for (int i = 0; i < ENTRY_NAME_BYTES; i += 2) {
      const int w = le16_get(p + i);
      o[2 + i] = (char)(w == 0 ? ' ' : p[i]);
      o[3 + i] = (char)(w == 0 || w < 256 ? ' ' : p[i + 1]);
    }
    numAt(o + 18, p[ENTRY_BITS_OFF], 3);
    memcpy(o + 21, "   ", 3);
    numAt(o + 24, p[ENTRY_STATUS_OFF], 3);
    char* f = o + 27;
    for (int w = ENTRY_TYPE_OFF; w <= ENTRY_BYTE_OFF; w += 2)
      if (w != ENTRY_RESERVED_OFF) {
        numAt(f, le16_get(p + w), 5);
        f += 5;
      }
    obLen_ += kLine;
    pieces();
  }
  countAndMenu(d.last - 1);
  EMITS("\r\n");
  finish();
  return 0;
}
