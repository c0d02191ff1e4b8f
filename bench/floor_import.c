/* The import floor: ADD of each "2 NAME" line as a new map. Per map: one open and one 512-byte
 * read of its header, one write of the entry's record and one of the header record; the
 * catalog in memory with a name index; the console bytes in 64 KiB writes. */
#include <ctype.h>

#include "floor.h"

int main(void) {
  readInput();
  Dir d;
  loadDir(&d, kProject);
  int initialized = 0;
  if (d.records == 0) { /* an empty project file is initialized first */
    putWord(d.bytes + 30, 1);
    d.records = 1;
    d.last = 1;
    writeRecord(&d, 1);
    initialized = 1;
  }
  announce(initialized);
  Names names;
  namesInit(&names, d.bytes);
  for (int e = 2; e <= d.last; ++e) namesAdd(&names, e);
  countAndMenu(d.last - 1, 0);
  size_t n;
  const char* line;
  while ((line = nextLine(&n)) != NULL) {
    if (n >= 1 && line[0] == '1') break;
    if (n < 3 || line[0] != '2') continue;
    char name[16] = {0};
    size_t len = n - 2 < 12 ? n - 2 : 12;
    memcpy(name, line + 2, len);
    uint8_t key[8] = {0};
    memcpy(key, name, len < 8 ? len : 8);
    if (namesFind(&names, key) != 0) exit(5); /* the workload adds new maps only */
    int fd = open(name, O_RDONLY);
    if (fd < 0) { /* files from a DOS disk: the name in lower case */
      char lower[16];
      for (size_t i = 0; i < sizeof lower; ++i) lower[i] = (char)tolower((unsigned char)name[i]);
      fd = open(lower, O_RDONLY);
    }
    uint8_t h[512];
    if (fd < 0 || pread(fd, h, 512, 0) != 512) exit(6);
    close(fd);
    const int type = word(h + 122), items = word(h + 124), subj = word(h + 132);
    emits(" TYPE IS ");
    num(type, 5);
    emits("  # OF ITEMS ");
    num(items, 5);
    emits(" # OF SUBJ ");
    num(subj, 5);
    const int e = d.last + 1;
    uint8_t* entry = d.bytes + (size_t)(e - 1) * 32;
    memset(entry, 0, 32);
    memcpy(entry, name, len < 10 ? len : 10);
    entry[16] = 1;
    putWord(entry + 18, type);
    putWord(entry + 22, subj);
    putWord(entry + 24, items);
    d.last = e;
    putWord(d.bytes + 30, e);
    const size_t rec = (size_t)(e - 1) / 16 + 1;
    if (rec != 1) writeRecord(&d, rec);
    writeRecord(&d, 1);
    namesAdd(&names, e);
    emits("\r\nOK!  MAP ADDED");
    countAndMenu(d.last - 1, 0);
  }
  syncFile(d.fd);
  emits("\r\n");
  flushOut();
  return 0;
}
