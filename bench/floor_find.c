/* The FIND floor: start-up, then each "3 NAME" line looked up and its record written. Many FINDs:
 * the catalog in one read with a name index. One or a few: record 1 first, the rest of the
 * catalog in one more read only when the name is not in record 1, a plain scan. */
#include "floor.h"

int main(void) {
  readInput();
  startUp();
  const int indexed = linesStarting('3') > 4;
  Dir d;
  Names names = {0};
  if (indexed) {
    loadDir(&d);
    namesInit(&names, d.bytes);
    for (int e = 2; e <= d.last; ++e) namesAdd(&names, e);
  } else {
    loadHeader(&d);
  }
  announce(0);
  countAndMenu(d.last - 1);
  size_t n;
  const char* line;
  while ((line = nextLine(&n)) != NULL) {
    if (n >= 1 && line[0] == '1') break;
    uint8_t key[8] = {0};
    memcpy(key, line + 2, n - 2 < 8 ? n - 2 : 8);
    int e;
    if (indexed) {
      e = namesFind(&names, key);
    } else {
      const int inFirst = d.last < 16 ? d.last : 16;
      e = 0;
      for (int i = 2; i <= inFirst && e == 0; ++i)
        if (memcmp(entry(&d, i), key, 8) == 0) e = i;
      if (e == 0 && d.last > 16) {
        loadRest(&d);
        e = scanName(&d, 17, key);
      }
    }
    if (e == 0) {
      EMITS(" MAP NOT FOUND");
    } else {
      const uint8_t* p = entry(&d, e);
      char* o = room(1 + 16 + 5 + 5 + 6 + 5 + 6 + 5 + 5);
      o[0] = ' ';
      memcpy(o + 1, p, 16);
      memcpy(o + 17, " TYPE", 5);
      numAt(o + 22, word(p + 18), 5);
      memcpy(o + 27, " SUBJs", 6);
      numAt(o + 33, word(p + 22), 5);
      memcpy(o + 38, " ITEMS", 6);
      numAt(o + 44, word(p + 24), 5);
      numAt(o + 49, 0, 5);
      obLen_ += 54;
      pieces();
    }
    countAndMenu(d.last - 1);
  }
  EMITS("\r\n");
  finish();
  return 0;
}
