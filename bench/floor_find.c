/* The FIND floor: start-up, then each "3 NAME" line looked up and its record written. Many FINDs:
 * the catalog in one read with a name index. One or a few: record 1 first, the rest of the
 * catalog in one more read only when the name is not in record 1, a plain scan. Built for a folder
 * that keeps case, the folder is listed once at start-up, for CMDLINE. */
#include "floor.h"

int main(void) {
  readInput();
  startUp();
#ifdef FLOOR_FOLDER_KEEPS_CASE
  Listing folder;
  lookForCmdline(&folder);
#endif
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
      const int inFirst = d.last < DIR_ENTRIES_PER_RECORD ? d.last : DIR_ENTRIES_PER_RECORD;
      e = 0;
      for (int i = 2; i <= inFirst && e == 0; ++i)
        if (memcmp(entry(&d, i), key, 8) == 0) e = i;
      if (e == 0 && d.last > DIR_ENTRIES_PER_RECORD) {
        loadRest(&d);
        e = scanName(&d, DIR_ENTRIES_PER_RECORD + 1, key);
      }
    }
    if (e == 0) {
      EMITS(" MAP NOT FOUND");
    } else {
      const uint8_t* p = entry(&d, e);
      char* o = room(1 + ENTRY_NAME_BYTES + 5 + 5 + 6 + 5 + 6 + 5 + 5);
      o[0] = ' ';
      memcpy(o + 1, p, ENTRY_NAME_BYTES);
      memcpy(o + 17, " TYPE", 5);
      numAt(o + 22, le16_get(p + ENTRY_TYPE_OFF), 5);
      memcpy(o + 27, " SUBJs", 6);
      numAt(o + 33, le16_get(p + ENTRY_SUBJ_OFF), 5);
      memcpy(o + 38, " ITEMS", 6);
      numAt(o + 44, le16_get(p + ENTRY_ITEM_OFF), 5);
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
