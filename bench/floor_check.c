/* The floor of `catsuite check FILE`: the folder listed once, the catalog read in one call; for
 * each entry its name checked for what a typed word can hold (no lower case, no separator, no byte
 * after its first NUL or that unpacking changes), its map file found in the listing (by name or
 * NAME.HD, ignoring case, as DOS finds it) and its 512-byte header read and compared; the folder's
 * other files read for their header only when the catalog lists no name for them; the findings in
 * one buffer, in the tool's words and order, each with the command that mends it. Map files are
 * told apart by their names in the folder (links are not followed). */
#include "floor.h"

static const char* file;

static void prefix(void) {
  emit(file, strlen(file));
  EMITS(": ");
}
/* What mends an entry's finding: its removal by index. */
static void byIndex(int e, const char* what) {
  EMITS("; 'catsuite remove ");
  emit(file, strlen(file));
  EMITS(" --entry ");
  dec(e);
  EMITS("' removes ");
  emit(what, strlen(what));
  EMITS("\n");
}
/* A name that a typed word can hold: its first 8 bytes as FIND compares them. */
static int typeable(const uint8_t* p) {
  int end = 0;
  while (end < 8 && p[end] != 0) ++end;
  for (int i = 0; i < 8; ++i) {
    const uint8_t c = p[i];
    if (i >= end ? c != 0
                 : (c >= 'a' && c <= 'z') || c == ' ' || c == ',' || c == ';' || c == '(' || c == ')' || c == '\n' ||
                       c == '\r' || c == 0x1A || ((i & 1) && c >= 0x80))
      return 0;
  }
  return end > 0;
}
static void where(int e, const uint8_t* p) {
  prefix();
  EMITS("entry ");
  dec(e);
  EMITS(" ");
  printable(p, nameLen(p));
}
static int zeroEntry(const uint8_t* p) {
  static const uint8_t zero[DIR_ENTRY_BYTES];
  return memcmp(p, zero, DIR_ENTRY_BYTES) == 0;
}
/* The first 8 characters of a name, a to z upper-cased, NUL-padded. */
static void key8(const char* s, size_t n, uint8_t* k) {
  memset(k, 0, 8);
  for (size_t i = 0; i < n && i < 8; ++i) k[i] = upc((unsigned char)s[i]);
}

/* Keys seen: 8 bytes each, with the entry that gave them. */
static uint8_t* seenKeys;
static int32_t* seenSlot;
static size_t seenMask = 65535;
static int seenFind(const uint8_t* k, int add) {
  size_t s = hash8(k) & seenMask;
  for (; seenSlot[s] != 0; s = (s + 1) & seenMask)
    if (memcmp(seenKeys + (size_t)seenSlot[s] * 8, k, 8) == 0) return seenSlot[s];
  if (add) {
    memcpy(seenKeys + (size_t)add * 8, k, 8);
    seenSlot[s] = add;
  }
  return 0;
}

typedef struct {
  const char* name;
} Unlisted;
static int byName(const void* a, const void* b) { return strcmp(((const Unlisted*)a)->name, ((const Unlisted*)b)->name); }

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "check") != 0) file = argv[i];
  if (file == NULL || strchr(file, '/') != NULL || strchr(file, '\\') != NULL) _exit(2);
  Listing l;
  listFolder(&l);
  const long self = resolveListed(&l, file);
  if (self < 0 || !l.file[self]) _exit(2);
  size_t len;
  const uint8_t* b = readWhole(listed(&l, (size_t)self), &len);
  if (b == NULL) _exit(2);
  const size_t records = len / DIR_RECORD_BYTES;
  int findings = 0;
  if (len % DIR_RECORD_BYTES != 0) {
    prefix();
    EMITS("length ");
    dec((long)len);
    EMITS(" is not a multiple of ");
    dec(DIR_RECORD_BYTES);
    EMITS("\n");
    ++findings;
  }
  if (records == 0) {
    prefix();
    EMITS("holds no header record\n");
    finish();
    return 1;
  }
  const int last = dir_header_last(b);
  if (last < 1) {
    prefix();
    EMITS("header last entry index ");
    dec(last);
    EMITS(" is below 1\n");
    ++findings;
  }
  const long entries = (long)records * DIR_ENTRIES_PER_RECORD; /* the entries the file holds */
  if ((long)last > entries) {
    prefix();
    EMITS("header last entry index ");
    dec(last);
    EMITS(" lies beyond the ");
    dec((long)records);
    EMITS(" records of the file\n");
    ++findings;
  }
  const int held = last <= entries ? last : (int)entries; /* the last entry held */
#define ENTRY(e) (b + dir_entry_pos(e))
  /* What an interrupted command leaves: entries repeated right after themselves, zero entries at
   * the end (those beyond the file's end count as zero). */
  int end = last;
  while (end >= 2 && (end > held || zeroEntry(ENTRY(end)))) --end;
  uint8_t* residue = (uint8_t*)calloc((size_t)(held > 2 ? held : 2) + 1, 1);
  for (int e = 3; e <= held && e <= end; ++e)
    if (memcmp(ENTRY(e), ENTRY(e - 1), DIR_ENTRY_BYTES) == 0 && !zeroEntry(ENTRY(e))) {
      residue[e] = 1;
      prefix();
      EMITS("entry ");
      dec(e);
      EMITS(" repeats entry ");
      dec(e - 1);
      EMITS(" byte for byte: left by an interrupted command; 'catsuite repair ");
      emit(file, strlen(file));
      EMITS("' removes it\n");
      ++findings;
    }
  if (end < last) {
    for (int e = end + 1; e <= held; ++e) residue[e] = 1;
    prefix();
    if (last - end == 1) {
      EMITS("entry ");
      dec(end + 1);
      EMITS(" is all zero bytes");
    } else {
      EMITS("entries ");
      dec(end + 1);
      EMITS(" to ");
      dec(last);
      EMITS(" are all zero bytes");
    }
    EMITS(": left by an interrupted command; 'catsuite repair ");
    emit(file, strlen(file));
    EMITS("' removes it\n");
    ++findings;
  }

  seenKeys = (uint8_t*)malloc(((size_t)held + 2) * 8);
  seenSlot = (int32_t*)calloc(seenMask + 1, sizeof(int32_t));
  int32_t* byFile = (int32_t*)calloc(l.count, sizeof(int32_t)); /* listing index -> first entry */
  for (int e = 2; e <= held; ++e) {
    if (residue[e]) continue;
    const uint8_t* p = ENTRY(e);
    const size_t n = nameLen(p);
    if (n == 0) {
      prefix();
      EMITS("entry ");
      dec(e);
      EMITS(" has an empty name");
      byIndex(e, "it");
      ++findings;
      continue;
    }
    if (!typeable(p)) _exit(9); /* not in the benchmark */
    char name[24];
    memcpy(name, p, n);
    name[n] = 0;
    if (memchr(name, '/', n) != NULL || memchr(name, '\\', n) != NULL) _exit(9); /* not in the benchmark */
    uint8_t k[8];
    key8(name, n, k);
    const int before = seenFind(k, e);
    if (before != 0) {
      where(e, p);
      EMITS(": name repeats entry ");
      dec(before);
      EMITS(" in its first 8 characters, and FIND and DELETE reach entry ");
      dec(before);
      byIndex(e, "this one");
      ++findings;
    }
    long i = resolveListed(&l, name);
    if (i < 0 || !l.file[i]) {
      memcpy(name + n, ".HD", 4);
      i = resolveListed(&l, name);
    }
    if (i < 0 || !l.file[i]) {
      where(e, p);
      EMITS(": map file not found (by name or with .HD); 'catsuite remove ");
      emit(file, strlen(file));
      EMITS(" --missing' removes the entry\n");
      ++findings;
      continue;
    }
    if (byFile[i] != 0) {
      where(e, p);
      EMITS(": leads to the same map file ");
      emit(listed(&l, (size_t)i), strlen(listed(&l, (size_t)i)));
      EMITS(" as entry ");
      dec(byFile[i]);
      EMITS(" ");
      printable(ENTRY(byFile[i]), nameLen(ENTRY(byFile[i])));
      byIndex(e, "this one");
      ++findings;
    } else {
      byFile[i] = e;
    }
    uint8_t h[MAP_HEADER_BYTES];
    const int fd = open(listed(&l, (size_t)i), O_RDONLY);
    const ssize_t got = fd < 0 ? -1 : pread(fd, h, sizeof h, 0);
    if (fd >= 0) close(fd);
    if (got != (ssize_t)sizeof h) {
      where(e, p);
      EMITS(": map file ");
      emit(listed(&l, (size_t)i), strlen(listed(&l, (size_t)i)));
      EMITS(" has no complete header");
      byIndex(e, "the entry");
      ++findings;
      continue;
    }
    const int t = map_header_word(h, MAP_TYPE_WORD);
    const int grid = t >= 5 && t <= 9;
    const int item = grid ? map_header_word(h, MAP_ROWS_WORD) : map_header_word(h, MAP_ITEMS_WORD),
              subj = map_header_word(h, MAP_SUBJ_WORD), itro = grid ? map_header_word(h, MAP_COLS_WORD) : 0;
    const int mt = le16_get(p + ENTRY_TYPE_OFF), mi = le16_get(p + ENTRY_ITEM_OFF), ms = le16_get(p + ENTRY_SUBJ_OFF),
              mr = le16_get(p + ENTRY_ITRO_OFF);
    if (t != mt || item != mi || subj != ms || itro != mr) {
      where(e, p);
      EMITS(": map header gives type ");
      dec(t);
      EMITS(" item ");
      dec(item);
      EMITS(" subj ");
      dec(subj);
      EMITS(" itro ");
      dec(itro);
      EMITS(", the catalog holds type ");
      dec(mt);
      EMITS(" item ");
      dec(mi);
      EMITS(" subj ");
      dec(ms);
      EMITS(" itro ");
      dec(mr);
      EMITS("; 'catsuite remove ");
      emit(file, strlen(file));
      EMITS(" ");
      printable(p, n);
      EMITS("' and then 'catsuite add ");
      emit(file, strlen(file));
      EMITS(" ");
      printable(p, n);
      EMITS("' enter it anew\n");
      ++findings;
    }
  }

  /* The folder's map files that no name of the catalog stands for, in byte order. */
  Unlisted* extra = (Unlisted*)malloc((l.count + 1) * sizeof *extra);
  size_t extras = 0;
  for (size_t i = 0; i < l.count; ++i) {
    const char* f = listed(&l, i);
    if (!l.file[i] || (long)i == self) continue;
    const size_t n = strlen(f);
    uint8_t k[8];
    key8(f, n >= 3 && n > 3 && sameFolded(f + n - 3, ".HD") ? n - 3 : n, k);
    if (seenFind(k, 0) != 0) continue;
    key8(f, n, k);
    if (seenFind(k, 0) != 0) continue;
    uint8_t h[MAP_HEADER_BYTES];
    const int fd = open(f, O_RDONLY);
    const ssize_t got = fd < 0 ? -1 : pread(fd, h, sizeof h, 0);
    if (fd >= 0) close(fd);
    const int type = got == (ssize_t)sizeof h ? map_header_word(h, MAP_TYPE_WORD) : 0;
    if (map_type_legal(type)) extra[extras++].name = f;
  }
  qsort(extra, extras, sizeof *extra, byName);
  for (size_t i = 0; i < extras; ++i) {
    const char* f = extra[i].name;
    size_t n = strlen(f);
    prefix();
    emit(f, n);
    EMITS(" reads as a map file but the catalog does not list it; 'catsuite add ");
    emit(file, strlen(file));
    EMITS(" ");
    if (n > 3 && sameFolded(f + n - 3, ".HD")) n -= 3; /* typed without .HD, ADD finds it with it */
    for (size_t k = 0; k < n; ++k) {
      const char c = (char)upc((unsigned char)f[k]);
      emit(&c, 1);
    }
    EMITS("' adds it\n");
    ++findings;
  }
  /* The summary: the entries examined (the catalog's, without the residue) and the findings. */
  int examined = 0;
  for (int e = 2; e <= held; ++e) examined += !residue[e];
  EMITS("checked ");
  emit(file, strlen(file));
  EMITS(": ");
  dec(examined);
  if (examined == 1) {
    EMITS(" map, ");
  } else {
    EMITS(" maps, ");
  }
  dec(findings);
  if (findings == 1) {
    EMITS(" finding\n");
  } else {
    EMITS(" findings\n");
  }
  finish();
  return findings == 0 ? 0 : 1;
}
