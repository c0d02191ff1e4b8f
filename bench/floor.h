/* The floor programs' common part: the console bytes in 64 KiB writes, the records they are made
 * of, and the directory file read with one read per record. The floors do only the work that the
 * file formats need, so that catmnt's whole sessions can be measured against them. */
#ifndef FLOOR_H
#define FLOOR_H

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char out_[65536];
static size_t outLen_;
/* A file written since its last sync: what the console shows has reached the disk first, as
 * catmnt makes sure, so each piece of output costs a sync when records were written before it. */
static int unsyncedFd_ = -1;

static inline void syncFile(int fd) {
  fdatasync(fd);
  if (fd == unsyncedFd_) unsyncedFd_ = -1;
}
static inline void flushOut(void) {
  if (unsyncedFd_ >= 0) {
    fdatasync(unsyncedFd_);
    unsyncedFd_ = -1;
  }
  size_t done = 0;
  while (done < outLen_) {
    ssize_t w = write(1, out_ + done, outLen_ - done);
    if (w <= 0) exit(3);
    done += (size_t)w;
  }
  outLen_ = 0;
}
static inline void emit(const void* p, size_t n) {
  const char* c = (const char*)p;
  while (n > 0) {
    size_t room = sizeof out_ - outLen_;
    size_t k = n < room ? n : room;
    memcpy(out_ + outLen_, c, k);
    outLen_ += k;
    c += k;
    n -= k;
    if (outLen_ == sizeof out_) flushOut();
  }
}
static inline void emits(const char* s) { emit(s, strlen(s)); }
static inline void num(int v, int width) {
  char b[16];
  int n = snprintf(b, sizeof b, "%*d", width, v);
  emit(b, (size_t)n);
}

/* The project's name as the console shows it: 25 characters, NUL after the name. */
static const char kProject[] = "PROJ.DT";
static inline void project25(void) {
  char b[25] = {0};
  memcpy(b, kProject, sizeof kProject - 1);
  emit(b, 25);
}
static const char kMenu[] = "\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ";
/* The map count records and the menu; afterRead: right after a line was read. */
static inline void countAndMenu(int maps, int afterRead) {
  emits(afterRead ? " \r\n" : "\r\n\r\n");
  num(maps, 5);
  emits(" MAPS IN PROJECT FILE: ");
  project25();
  emits(kMenu);
}
static inline void announce(int initialized) {
  if (initialized) {
    emits("INITIALIZING Project File: ");
    project25();
    emits("\r\n");
  }
  emits("\r\nCurrent Project =PROJ");
}

/* The directory file, read with one read per record. */
typedef struct {
  int fd;
  uint8_t* bytes;
  size_t records;
  int last;
} Dir;

static inline int word(const uint8_t* p) { return (int16_t)(p[0] | (p[1] << 8)); }
static inline void putWord(uint8_t* p, int w) {
  p[0] = (uint8_t)(w & 0xFF);
  p[1] = (uint8_t)((w >> 8) & 0xFF);
}

static inline void loadDir(Dir* d, const char* path) {
  d->fd = open(path, O_RDWR);
  if (d->fd < 0) exit(2);
  d->bytes = (uint8_t*)calloc(2048 + 1, 512);
  d->records = 0;
  while (d->records < 2048 && pread(d->fd, d->bytes + d->records * 512, 512, (off_t)(d->records * 512)) == 512)
    ++d->records;
  d->last = d->records > 0 ? word(d->bytes + 30) : 0;
}
static inline void writeRecord(Dir* d, size_t rec) {
  if (pwrite(d->fd, d->bytes + (rec - 1) * 512, 512, (off_t)((rec - 1) * 512)) != 512) exit(4);
  unsyncedFd_ = d->fd;
}

/* The whole of standard input; lines are taken from it in turn. */
static char* in_;
static size_t inLen_, inPos_;
static inline void readInput(void) {
  size_t cap = 1 << 20;
  in_ = (char*)malloc(cap);
  for (;;) {
    if (inLen_ == cap) in_ = (char*)realloc(in_, cap *= 2);
    ssize_t r = read(0, in_ + inLen_, cap - inLen_);
    if (r <= 0) break;
    inLen_ += (size_t)r;
  }
}
/* The next line without its end, or NULL; its length in *n. */
static inline const char* nextLine(size_t* n) {
  if (inPos_ >= inLen_) return NULL;
  const char* s = in_ + inPos_;
  const char* e = memchr(s, '\n', inLen_ - inPos_);
  size_t len = e ? (size_t)(e - s) : inLen_ - inPos_;
  inPos_ += len + (e ? 1 : 0);
  *n = len;
  return s;
}

/* Names by their first 8 characters: an open-addressing table of entry indexes. */
typedef struct {
  int32_t* slot;
  size_t mask;
  const uint8_t* bytes;
} Names;
static inline uint64_t hash8(const uint8_t* k) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 8; ++i) h = (h ^ k[i]) * 1099511628211ull;
  return h ^ (h >> 29);
}
static inline void namesInit(Names* t, const uint8_t* bytes) {
  t->mask = 65535;
  t->slot = (int32_t*)calloc(t->mask + 1, sizeof(int32_t));
  t->bytes = bytes;
}
static inline void namesAdd(Names* t, int e) {
  size_t s = hash8(t->bytes + (size_t)(e - 1) * 32) & t->mask;
  while (t->slot[s] != 0) s = (s + 1) & t->mask;
  t->slot[s] = e;
}
/* The first entry whose name starts with the 8 bytes of key, or 0. */
static inline int namesFind(const Names* t, const uint8_t* key) {
  int best = 0;
  for (size_t s = hash8(key) & t->mask; t->slot[s] != 0; s = (s + 1) & t->mask) {
    int e = t->slot[s];
    if (memcmp(t->bytes + (size_t)(e - 1) * 32, key, 8) == 0 && (best == 0 || e < best)) best = e;
  }
  return best;
}

#endif
