/* The floor programs' common part. A floor does only the file work that the formats need, in the
 * fewest calls: the suite's files read in one call each, the catalog read in one call when the
 * workload reads all of it and record 1 alone when that is enough, the console bytes built by
 * hand in one buffer, and the same syncs as catmnt (at each sync point, before a 64 KiB piece of
 * console output that reports the writes leaves and at the end, a file written since its last sync
 * is synced, and then a header record that waited for the sync point is written and synced). The
 * floors run the benchmark's sessions only: names are opened as given, a project file that the
 * suite's files do not name ends the floor. */
#ifndef FLOOR_H
#define FLOOR_H

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <unistd.h>

#include "files/format.h"
#include "text/cp437.h"

/* ---- console output: one buffer, sent in as few writes as the syncs allow ---- */

static char* ob_;
static size_t obLen_, obCap_;
static size_t obBase_;            /* bytes sent before ob_[0] */
static size_t nextPiece_ = 65536; /* where the console's next 64 KiB piece ends */
static int unsyncedFd_ = -1;      /* a file written since its last sync */
static int headerFd_ = -1;        /* a file whose record 1 waits for the sync point */
static const uint8_t* headerBytes_; /* and that record's bytes */

static inline char* room(size_t n) {
  if (obLen_ + n > obCap_) {
    obCap_ = (obLen_ + n) * 2 + 65536;
    ob_ = (char*)realloc(ob_, obCap_);
    if (ob_ == NULL) _exit(3);
  }
  return ob_ + obLen_;
}
static inline void sendOut(size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t w = write(1, ob_ + done, n - done);
    if (w <= 0) _exit(3);
    done += (size_t)w;
  }
  memmove(ob_, ob_ + n, obLen_ - n);
  obLen_ -= n;
  obBase_ += n;
}
static inline void syncFile(int fd) {
  fdatasync(fd);
  if (fd == unsyncedFd_) unsyncedFd_ = -1;
}
/* The sync point: the records written, then the header record after them. */
static inline void syncPoint(void) {
  if (unsyncedFd_ >= 0) syncFile(unsyncedFd_);
  if (headerFd_ >= 0 && headerBytes_ != NULL) {
    if (pwrite(headerFd_, headerBytes_, DIR_RECORD_BYTES, 0) != DIR_RECORD_BYTES) _exit(4);
    fdatasync(headerFd_);
    headerFd_ = -1;
  }
}
/* A piece that reports unsynced writes leaves after a sync point; pieces that report none are held. */
static inline void pieces(void) {
  while (obBase_ + obLen_ >= nextPiece_) {
    if (unsyncedFd_ >= 0 || headerFd_ >= 0) {
      syncPoint();
      sendOut(nextPiece_ - obBase_);
    }
    nextPiece_ += 65536;
  }
}
static inline void emit(const void* p, size_t n) {
  memcpy(room(n), p, n);
  obLen_ += n;
  pieces();
}
#define EMITS(s) emit(s, sizeof s - 1)
/* An integer field of the records at p: right-aligned in width, asterisks when it does not fit. */
static inline void numAt(char* p, int v, int width) {
  char d[8];
  int n = 0;
  unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
  do d[n++] = (char)('0' + u % 10); while ((u /= 10) != 0);
  if (v < 0) d[n++] = '-';
  if (n > width) {
    memset(p, '*', (size_t)width);
  } else {
    memset(p, ' ', (size_t)(width - n));
    for (int i = 0; i < n; ++i) p[width - 1 - i] = d[i];
  }
}
static inline void num(int v, int width) {
  numAt(room((size_t)width), v, width);
  obLen_ += (size_t)width;
  pieces();
}
/* A number with no padding, for the tools' listings. */
static inline void dec(long v) {
  char d[24];
  int n = 0;
  unsigned long u = v < 0 ? 0ul - (unsigned long)v : (unsigned long)v;
  do d[n++] = (char)('0' + u % 10); while ((u /= 10) != 0);
  if (v < 0) d[n++] = '-';
  char* p = room((size_t)n);
  for (int i = 0; i < n; ++i) p[i] = d[n - 1 - i];
  obLen_ += (size_t)n;
  pieces();
}
/* The end of a session: the last sync, then the rest of the console bytes. */
static inline void finish(void) {
  syncPoint();
  sendOut(obLen_);
}

/* ---- start-up: the suite's files, the auxiliary file, MASTER and the project file ---- */

/* The whole of a small file in one read, or -1 when it cannot be opened. */
static inline ssize_t slurp(const char* name, uint8_t* buf, size_t cap) {
  int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  ssize_t n = read(fd, buf, cap);
  close(fd);
  return n;
}
/* The next record of an unformatted sequential file (pieces of at most 128 bytes framed by their
 * length on both sides, 81 for a piece that goes on, 82 at the end): its first bytes into out. */
static inline size_t seqRecord(const uint8_t* f, size_t len, size_t* at, uint8_t* out, size_t cap) {
  size_t n = 0;
  for (;;) {
    if (*at >= len || f[*at] >= 0x82) _exit(7);
    const size_t k = f[*at] == 0x81 ? 128 : f[*at];
    if (*at + k + 2 > len) _exit(7);
    for (size_t i = 0; i < k; ++i)
      if (n < cap) out[n++] = f[*at + 1 + i];
    const int more = f[*at] == 0x81;
    *at += k + 2;
    if (!more) return n;
  }
}
/* A file name from word text as the program forms it: accepted characters up to the first other
 * one, backslashes as slashes. */
static inline void fileName(const uint8_t* words, int count, char* out) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const int c = words[2 * i + 1] == 0 ? words[2 * i] : 0;
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '\\')) break;
    out[n++] = (char)(c == '\\' ? '/' : c);
  }
  out[n] = 0;
}

typedef struct {
  uint8_t master[50], project[50], dir[16], aux[24];
  int projectFd, masterFd;
  char projectName[32];
} Session;
static Session s_;

/* The next record of the file, of `want` bytes, its first `keep` of them into dst (zeros where the
 * record is shorter). */
static inline void pathRecord(const uint8_t* f, size_t len, size_t* at, uint8_t* dst, size_t want, size_t keep) {
  uint8_t r[64];
  memset(r, 0, sizeof r);
  seqRecord(f, len, at, r, want);
  if (dst != NULL) memcpy(dst, r, keep);
}

static inline void readPaths(const uint8_t* f, size_t len, size_t* at) {
  pathRecord(f, len, at, s_.master, 52, 50);
  pathRecord(f, len, at, s_.project, 50, 50);
  pathRecord(f, len, at, s_.dir, 16, 16);
  pathRecord(f, len, at, s_.aux, 24, 24);
  pathRecord(f, len, at, NULL, 24, 0);
}

/* What start-up must do before the menu: INTRPROC and the project state file read, CMDLINE
 * looked for, the project file opened and locked, the auxiliary file's record 1 read, MASTER
 * opened with its header read when it is named. */
static inline void startUp(void) {
  static uint8_t f[8192];
  ssize_t n = slurp("INTRPROC", f, sizeof f);
  if (n <= 0 || f[0] != 0x4B) _exit(7);
  size_t at = 1;
  readPaths(f, (size_t)n, &at);
  char state[20];
  int k = 0;
  while (k < 12 && s_.project[2 * k] != 0 && s_.project[2 * k] != '.') {
    state[k] = (char)s_.project[2 * k];
    ++k;
  }
  memcpy(state + k, ".IP", 4);
  n = slurp(state, f, sizeof f);
  if (n > 0) {
    if (f[0] != 0x4B) _exit(7);
    uint8_t skip[300 * 2 + 2];
    at = 1;
    for (int r = 1; r <= 8; ++r) seqRecord(f, (size_t)n, &at, skip, sizeof skip);
    readPaths(f, (size_t)n, &at);
    for (int r = 14; r <= 17; ++r) seqRecord(f, (size_t)n, &at, skip, sizeof skip);
  }
  if (s_.dir[0] == 0) _exit(7);
  if (access("CMDLINE", F_OK) == 0) _exit(7); /* the benchmark's sessions leave none */
  char name[32];
  fileName(s_.aux, 12, name);
  int fd = open(name, O_RDWR);
  uint8_t rec[DIR_RECORD_BYTES];
  if (fd < 0 || pread(fd, rec, sizeof rec, 0) != (ssize_t)sizeof rec) _exit(7);
  close(fd);
  s_.masterFd = -1;
  fileName(s_.master, 25, name);
  if (name[0] != 0) {
    s_.masterFd = open(name, O_RDWR);
    if (s_.masterFd >= 0 && pread(s_.masterFd, rec, sizeof rec, 0) != (ssize_t)sizeof rec) _exit(7);
  }
  fileName(s_.project, 25, s_.projectName);
  s_.projectFd = open(s_.projectName, O_RDWR);
  if (s_.projectFd < 0 || flock(s_.projectFd, LOCK_EX | LOCK_NB) != 0) _exit(2);
}

/* The project's name as the count record shows it: 25 positions, NUL for an empty one. */
static inline void project25(void) {
  char* p = room(25);
  for (int i = 0; i < 25; ++i) p[i] = (char)s_.project[2 * i];
  obLen_ += 25;
  pieces();
}
/* The map count record and the menu. */
static inline void countAndMenu(int maps) {
  EMITS("\r\n\r\n");
  num(maps, 5);
  EMITS(" MAPS IN PROJECT FILE: ");
  project25();
  EMITS("\r\n      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  \r\n? ");
}
static inline void announce(int initialized) {
  if (initialized) {
    EMITS("INITIALIZING Project File: ");
    project25();
    EMITS("\r\n");
  }
  EMITS("\r\nCurrent Project =");
  int k = 0;
  for (int i = 1; i <= 12; ++i)
    if (s_.project[2 * (i - 1)] == '.') k = i - 1;
  for (int i = 0; i < k; ++i) emit(&s_.project[2 * i], 1);
}

/* ---- the catalog ---- */

/* The directory file in memory: room for all its records and one more. */
typedef struct {
  int fd;
  uint8_t* bytes;
  size_t records;
  int last;
} Dir;

/* The whole catalog in one read. */
static inline void loadDir(Dir* d) {
  d->fd = s_.projectFd;
  d->bytes = (uint8_t*)calloc(DIR_MAX_RECORDS + 1, DIR_RECORD_BYTES);
  const ssize_t n = pread(d->fd, d->bytes, (size_t)(DIR_MAX_RECORDS + 1) * DIR_RECORD_BYTES, 0);
  if (n < 0) _exit(2);
  d->records = (size_t)n / DIR_RECORD_BYTES;
  d->last = d->records > 0 ? dir_header_last(d->bytes) : 0;
}
/* Record 1 alone; loadRest reads the records after it, in one read, when they are needed. */
static inline void loadHeader(Dir* d) {
  d->fd = s_.projectFd;
  d->bytes = (uint8_t*)calloc(DIR_MAX_RECORDS + 1, DIR_RECORD_BYTES);
  const ssize_t n = pread(d->fd, d->bytes, DIR_RECORD_BYTES, 0);
  if (n < 0) _exit(2);
  d->records = (size_t)n / DIR_RECORD_BYTES;
  d->last = d->records > 0 ? dir_header_last(d->bytes) : 0;
}
static inline void loadRest(Dir* d) {
  if (d->records != 1 || d->last <= DIR_ENTRIES_PER_RECORD) return;
  const ssize_t n = pread(d->fd, d->bytes + DIR_RECORD_BYTES, (size_t)DIR_MAX_RECORDS * DIR_RECORD_BYTES, DIR_RECORD_BYTES);
  if (n < 0) _exit(2);
  d->records += (size_t)n / DIR_RECORD_BYTES;
}
static inline void writeRecord(Dir* d, size_t rec) {
  const size_t at = (rec - 1) * DIR_RECORD_BYTES;
  if (pwrite(d->fd, d->bytes + at, DIR_RECORD_BYTES, (off_t)at) != DIR_RECORD_BYTES) _exit(4);
  unsyncedFd_ = d->fd;
}
/* Record 1, the header's, as ADD leaves it: written at the next sync point. */
static inline void holdHeader(Dir* d) {
  headerFd_ = d->fd;
  headerBytes_ = d->bytes;
}
static inline const uint8_t* entry(const Dir* d, int e) { return d->bytes + dir_entry_pos(e); }

/* The first of entries 2 to last whose name starts with the 8 bytes of key, or 0. */
static inline int scanName(const Dir* d, int from, const uint8_t* key) {
  for (int e = from; e <= d->last; ++e)
    if (memcmp(entry(d, e), key, 8) == 0) return e;
  return 0;
}

/* ---- standard input: all of it, lines taken in turn ---- */

static char* in_;
static size_t inLen_, inPos_;
static inline void readInput(void) {
  size_t cap = 1 << 16;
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
  const char* e = (const char*)memchr(s, '\n', inLen_ - inPos_);
  size_t len = e ? (size_t)(e - s) : inLen_ - inPos_;
  inPos_ += len + (e ? 1 : 0);
  *n = len;
  return s;
}
/* Lines of the input that start with c. */
static inline int linesStarting(char c) {
  int k = 0;
  if (inLen_ > 0 && in_[0] == c) ++k;
  for (size_t i = 0; i + 1 < inLen_; ++i)
    if (in_[i] == '\n' && in_[i + 1] == c) ++k;
  return k;
}

/* ---- names by their first 8 bytes: an open-addressing table of entry indexes ---- */

typedef struct {
  int32_t* slot;
  size_t mask;
  const uint8_t* bytes;
} Names;
static inline uint64_t hash8(const uint8_t* k) {
  uint64_t v;
  memcpy(&v, k, 8);
  v *= 0x9E3779B97F4A7C15ull;
  return v ^ (v >> 29);
}
static inline void namesInit(Names* t, const uint8_t* bytes) {
  t->mask = 65535;
  t->slot = (int32_t*)calloc(t->mask + 1, sizeof(int32_t));
  t->bytes = bytes;
}
/* Entries are added in increasing order, so that the first one found for a key is the first. */
static inline void namesAdd(Names* t, int e) {
  const uint8_t* k = t->bytes + dir_entry_pos(e);
  size_t s = hash8(k) & t->mask;
  while (t->slot[s] != 0) {
    if (memcmp(t->bytes + dir_entry_pos(t->slot[s]), k, 8) == 0) return; /* an earlier one stands */
    s = (s + 1) & t->mask;
  }
  t->slot[s] = e;
}
static inline int namesFind(const Names* t, const uint8_t* key) {
  for (size_t s = hash8(key) & t->mask; t->slot[s] != 0; s = (s + 1) & t->mask)
    if (memcmp(t->bytes + dir_entry_pos(t->slot[s]), key, 8) == 0) return t->slot[s];
  return 0;
}

/* ---- a folder listed once: names found as DOS finds them (exact first, else the smallest equal
 * ignoring case) ---- */

typedef struct {
  char* pool;     /* the names, each followed by a NUL */
  uint32_t* at;   /* where each begins */
  uint8_t* file;  /* 1 for a regular file */
  size_t count;
  uint32_t* slot; /* hash of the upper-cased name -> index + 1 */
  size_t mask;
} Listing;

static inline unsigned char upc(unsigned char c) { return (unsigned char)(c >= 'a' && c <= 'z' ? c - 32 : c); }
static inline uint64_t hashFolded(const char* s) {
  uint64_t h = 1469598103934665603ull;
  for (; *s; ++s) h = (h ^ upc((unsigned char)*s)) * 1099511628211ull;
  return h ^ (h >> 31);
}
static inline int sameFolded(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (upc((unsigned char)*a) != upc((unsigned char)*b)) return 0;
  return *a == *b;
}
static inline void listFolder(Listing* l) {
  size_t poolCap = 1 << 20, cap = 1 << 15, poolLen = 0;
  l->pool = (char*)malloc(poolCap);
  l->at = (uint32_t*)malloc(cap * sizeof *l->at);
  l->file = (uint8_t*)malloc(cap);
  l->count = 0;
  int fd = open(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) _exit(8);
  DIR* dir = fdopendir(fd);
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    size_t n = strlen(e->d_name) + 1;
    if (poolLen + n > poolCap) l->pool = (char*)realloc(l->pool, poolCap *= 2);
    if (l->count == cap) {
      cap *= 2;
      l->at = (uint32_t*)realloc(l->at, cap * sizeof *l->at);
      l->file = (uint8_t*)realloc(l->file, cap);
    }
    memcpy(l->pool + poolLen, e->d_name, n);
    l->at[l->count] = (uint32_t)poolLen;
    l->file[l->count] = e->d_type == DT_REG;
    ++l->count;
    poolLen += n;
  }
  closedir(dir);
  l->mask = 1;
  while (l->mask < l->count * 2) l->mask <<= 1;
  l->slot = (uint32_t*)calloc(l->mask, sizeof *l->slot);
  --l->mask;
  for (size_t i = 0; i < l->count; ++i) {
    size_t s = hashFolded(l->pool + l->at[i]) & l->mask;
    while (l->slot[s] != 0) s = (s + 1) & l->mask;
    l->slot[s] = (uint32_t)i + 1;
  }
}
static inline const char* listed(const Listing* l, size_t i) { return l->pool + l->at[i]; }
/* The index of the name that stands for want, or -1. */
static inline long findListed(const Listing* l, const char* want) {
  long best = -1;
  for (size_t s = hashFolded(want) & l->mask; l->slot[s] != 0; s = (s + 1) & l->mask) {
    const size_t i = l->slot[s] - 1;
    const char* n = listed(l, i);
    if (!sameFolded(n, want)) continue;
    if (strcmp(n, want) == 0) return (long)i;
    if (best < 0 || strcmp(n, listed(l, (size_t)best)) < 0) best = (long)i;
  }
  return best;
}
/* The 8.3 form of a name: the part before the last full stop cut to 8, the extension to 3. */
static inline int cut83(const char* name, char* out) {
  const char* dot = strrchr(name, '.');
  const size_t stem = dot ? (size_t)(dot - name) : strlen(name);
  const size_t ext = dot ? strlen(dot + 1) : 0;
  if (stem <= 8 && ext <= 3) return 0;
  size_t n = stem < 8 ? stem : 8;
  memcpy(out, name, n);
  if (dot) {
    out[n++] = '.';
    memcpy(out + n, dot + 1, ext < 3 ? ext : 3);
    n += ext < 3 ? ext : 3;
  }
  out[n] = 0;
  return 1;
}
/* A name in the folder as DOS finds it: the name, else its 8.3 form; -1 when neither is there. */
static inline long resolveListed(const Listing* l, const char* name) {
  long i = findListed(l, name);
  char cut[64];
  if (i < 0 && strlen(name) < sizeof cut && cut83(name, cut)) i = findListed(l, cut);
  return i;
}

/* In a folder that keeps case, a name missing as given (CMDLINE, of which the benchmark's sessions
 * leave none) may be there in another case: the folder is listed once for it, and the listing
 * serves the names after it. */
static inline void lookForCmdline(Listing* l) {
  listFolder(l);
  if (findListed(l, "CMDLINE") >= 0) _exit(7);
}

/* ---- for the tools: a name as MS-DOS showed it, each byte from code page 437 into UTF-8 ---- */

/* The name's n bytes (up to its NUL) as text into the console buffer; returns the bytes written. */
static inline size_t printable(const uint8_t* name, size_t n) {
  size_t total = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = name[i];
    if (c >= 32 && c < 127) {
      *room(1) = (char)c;
      ++obLen_;
      ++total;
    } else {
      const char* g = cp437_glyph((unsigned char)c);
      const size_t k = strlen(g);
      memcpy(room(k), g, k);
      obLen_ += k;
      total += k;
    }
  }
  pieces();
  return total;
}
/* The length of an entry's name field up to its first NUL. */
static inline size_t nameLen(const uint8_t* p) {
  size_t n = 0;
  while (n < ENTRY_NAME_BYTES && p[n] != 0) ++n;
  return n;
}
/* A whole file in one read (a regular file that reads short has ended), or NULL. */
static inline uint8_t* readWhole(const char* name, size_t* len) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0) return NULL;
  size_t cap = (size_t)4 << 20, n = 0;
  uint8_t* b = (uint8_t*)malloc(cap);
  for (;;) {
    const ssize_t r = read(fd, b + n, cap - n);
    if (r < 0) _exit(2);
    n += (size_t)r;
    if (n < cap) break;
    b = (uint8_t*)realloc(b, cap *= 2);
  }
  close(fd);
  *len = n;
  return b;
}

#endif
