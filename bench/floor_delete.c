/* The DELETE floor for the first map: start-up, the catalog in one read, the entries moved down
 * in memory, and the same record writes and syncs as the ordered delete: each record written with
 * its moves (its last entry still the old one) and again complete, a sync before the next record,
 * the header last. */
#include "floor.h"

int main(void) {
  readInput();
  startUp();
  Dir d;
  loadDir(&d);
  announce(0);
  countAndMenu(d.last - 1);
  const int last = d.last;
  const size_t lastRec = (size_t)(last - 1) / 16 + 1;
  for (size_t r = 1; r <= lastRec; ++r) {
    const int first = r == 1 ? 2 : (int)(r - 1) * 16 + 1;
    const int end = (int)r * 16 < last ? (int)r * 16 : last;
    memmove(d.bytes + (size_t)(first - 1) * 32, d.bytes + (size_t)first * 32, (size_t)(end - first) * 32);
    if (r > 1) syncFile(d.fd);
    writeRecord(&d, r);
    if (end < last) { /* the record's last entry takes the next record's first */
      memcpy(d.bytes + (size_t)(end - 1) * 32, d.bytes + (size_t)end * 32, 32);
      writeRecord(&d, r);
    }
  }
  putWord(d.bytes + 30, last - 1);
  syncFile(d.fd);
  writeRecord(&d, 1);
  syncFile(d.fd);
  EMITS(" \r\n");
  num(last - 2, 5);
  EMITS(" MAPS IN PROJECT FILE: ");
  project25();
  EMITS("\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ");
  EMITS("\r\n");
  finish();
  return 0;
}
