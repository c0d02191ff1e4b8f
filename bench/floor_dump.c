/* The floor of `catsuite dump --json FILE` and `catsuite dump --csv FILE`: the directory file
 * read in one call, its entries formatted by hand into one buffer, written in one call. The JSON
 * is laid out as the tool's library lays it out (keys in order, two blanks a level). */
#include "floor.h"

static const char kDigits[] = "0123456789ABCDEF";

static void jsonText(const uint8_t* p, size_t n) {
  EMITS("\"");
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '"' || p[i] == '\\') {
      char e[2] = {'\\', (char)p[i]};
      emit(e, 2);
    } else {
      printable(p + i, 1);
    }
  }
  EMITS("\"");
}
static void csvName(const uint8_t* p, size_t n) {
  if (memchr(p, ',', n) == NULL && memchr(p, '"', n) == NULL) {
    printable(p, n);
    return;
  }
  EMITS("\"");
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '"') EMITS("\"");
    printable(p + i, 1);
  }
  EMITS("\"");
}
#define FIELD(key, v)       \
  do {                      \
    EMITS(",\n      \"" key "\": "); \
    dec(v);                 \
  } while (0)

int main(int argc, char** argv) {
  int json = 0, csv = 0;
  const char* file = NULL;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--json") == 0) json = 1;
    else if (strcmp(argv[i], "--csv") == 0) csv = 1;
    else if (strcmp(argv[i], "dump") != 0) file = argv[i];
  }
  if (file == NULL || json == csv) _exit(2);
  size_t len;
  const uint8_t* b = readWhole(file, &len);
  if (b == NULL) _exit(2);
  const size_t records = len / 512;
  const int last = records > 0 ? word(b + 30) : 0;
  const int end = (size_t)last <= records * 16 ? last : (int)(records * 16);
  if (json) {
    EMITS("{\n  \"file\": ");
    jsonText((const uint8_t*)file, strlen(file));
    EMITS(",\n  \"last\": ");
    dec(last);
    EMITS(",\n  \"length\": ");
    dec((long)len);
    EMITS(",\n  \"maps\": [");
    for (int e = 2; e <= end; ++e) {
      const uint8_t* p = b + (size_t)(e - 1) * 32;
      if (e > 2) EMITS(",");
      EMITS("\n    {\n      \"bits\": ");
      dec(p[16]);
      FIELD("byte", word(p + 30));
      FIELD("cols", word(p + 28));
      FIELD("index", e);
      FIELD("item", word(p + 24));
      FIELD("itro", word(p + 26));
      EMITS(",\n      \"name\": ");
      jsonText(p, nameLen(p));
      EMITS(",\n      \"nameBytes\": \"");
      char* h = room(32);
      for (int i = 0; i < 16; ++i) {
        h[2 * i] = kDigits[p[i] >> 4];
        h[2 * i + 1] = kDigits[p[i] & 15];
      }
      obLen_ += 32;
      EMITS("\"");
      FIELD("reserved", word(p + 20));
      FIELD("status", p[17]);
      FIELD("subj", word(p + 22));
      FIELD("type", word(p + 18));
      EMITS("\n    }");
    }
    if (end >= 2) EMITS("\n  ]\n}\n");
    else EMITS("]\n}\n");
  } else {
    EMITS("index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n");
    for (int e = 2; e <= end; ++e) {
      const uint8_t* p = b + (size_t)(e - 1) * 32;
      dec(e);
      EMITS(",");
      csvName(p, nameLen(p));
      const int v[9] = {p[16], p[17], word(p + 18), word(p + 20), word(p + 22), word(p + 24), word(p + 26), word(p + 28),
                        word(p + 30)};
      for (int i = 0; i < 9; ++i) {
        EMITS(",");
        dec(v[i]);
      }
      EMITS("\n");
    }
  }
  finish();
  return 0;
}
