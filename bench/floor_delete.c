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
  const size_t lastRec = (size_t)dir_record_of(last);
  for (size_t r = 1; r <= lastRec; ++r) {
    const int first = r == 1 ? DIR_FIRST_MAP : dir_first_of_record((int32_t)r);
    const int end = dir_last_of_record((int32_t)r) < last ? dir_last_of_record((int32_t)r) : last;
    memmove(d.bytes + dir_entry_pos(first), d.bytes + dir_entry_pos(first + 1), (size_t)(end - first) * DIR_ENTRY_BYTES);
    if (r > 1) syncFile(d.fd);
    writeRecord(&d, r);
    if (end < last) { /* the record's last entry takes the next record's first */
      memcpy(d.bytes + dir_entry_pos(end), d.bytes + dir_entry_pos(end + 1), DIR_ENTRY_BYTES);
      writeRecord(&d, r);
    }
  }
  dir_set_header_last(d.bytes, (int16_t)(last - 1));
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
