/* The ADD floor: start-up, the catalog in one read, then each "2 NAME" line added as a new map.
 * Per map: one open and one read of its file's 512-byte header and one write of the entry's
 * record; the header record is written at each sync point, after the entries. Many ADDs look
 * names up in an index, a few scan the catalog. A map file is opened under its name; after the
 * first miss the folder is listed once and names are found in the listing as DOS finds them
 * (ignoring case, then NAME.HD). Built for a folder that keeps case, the folder is listed at
 * start-up, for CMDLINE. */
#include "floor.h"

static Listing folder;
static int listedYet;

static int openMap(const char* name) {
  if (!listedYet) {
    const int fd = open(name, O_RDONLY);
    if (fd >= 0) return fd;
    listFolder(&folder);
    listedYet = 1;
  }
  long i = resolveListed(&folder, name);
  if (i < 0 || !folder.file[i]) {
    char hd[24];
    memcpy(hd, name, strlen(name));
    memcpy(hd + strlen(name), ".HD", 4);
    i = resolveListed(&folder, hd);
  }
  return i < 0 ? -1 : open(listed(&folder, (size_t)i), O_RDONLY);
}

int main(void) {
  readInput();
  startUp();
#ifdef FLOOR_FOLDER_KEEPS_CASE
  lookForCmdline(&folder);
  listedYet = 1;
#endif
  const int indexed = linesStarting('2') > 4;
  Dir d;
  loadDir(&d);
  int initialized = 0;
  if (d.records == 0) { /* an empty project file is initialized first */
    dir_set_header_last(d.bytes, 1);
    d.records = 1;
    d.last = 1;
    writeRecord(&d, 1);
    syncFile(d.fd); /* at once, as catmnt syncs it */
    initialized = 1;
  }
  announce(initialized);
  Names names = {0};
  if (indexed) {
    namesInit(&names, d.bytes);
    for (int e = 2; e <= d.last; ++e) namesAdd(&names, e);
  }
  countAndMenu(d.last - 1);
  size_t n;
  const char* line;
  while ((line = nextLine(&n)) != NULL) {
    if (n >= 1 && line[0] == '1') break;
    if (n < 3 || line[0] != '2') _exit(5);
    char name[16] = {0};
    const size_t len = n - 2 < 12 ? n - 2 : 12;
    memcpy(name, line + 2, len);
    uint8_t key[8] = {0};
    memcpy(key, name, len < 8 ? len : 8);
    if ((indexed ? namesFind(&names, key) : scanName(&d, 2, key)) != 0) _exit(5); /* new maps only */
    const int fd = openMap(name);
    uint8_t h[MAP_HEADER_BYTES];
    if (fd < 0 || pread(fd, h, sizeof h, 0) != (ssize_t)sizeof h) _exit(6);
    close(fd);
    const int type = map_header_word(h, MAP_TYPE_WORD), items = map_header_word(h, MAP_ITEMS_WORD),
              subj = map_header_word(h, MAP_SUBJ_WORD);
    if (type < 1 || type > 4) _exit(6); /* the benchmark's maps are of the plain types */
    char* o = room(9 + 5 + 13 + 5 + 11 + 5);
    memcpy(o, " TYPE IS ", 9);
    numAt(o + 9, type, 5);
    memcpy(o + 14, "  # OF ITEMS ", 13);
    numAt(o + 27, items, 5);
    memcpy(o + 32, " # OF SUBJ ", 11);
    numAt(o + 43, subj, 5);
    obLen_ += 48;
    pieces();
    const int e = d.last + 1;
    DirEntry x;
    memset(&x, 0, sizeof x);
    memcpy(x.name, name, len < 10 ? len : 10);
    x.bits = 1;
    x.type = (int16_t)type;
    x.subj = (int16_t)subj;
    x.item = (int16_t)items;
    dir_entry_encode(&x, d.bytes + dir_entry_pos(e));
    d.last = e;
    dir_set_header_last(d.bytes, (int16_t)e);
    const size_t rec = (size_t)dir_record_of(e);
    if (rec != 1) writeRecord(&d, rec);
    holdHeader(&d);
    if (indexed) namesAdd(&names, e);
    EMITS("\r\nOK!  MAP ADDED");
    countAndMenu(d.last - 1);
  }
  EMITS("\r\n");
  finish();
  return 0;
}
