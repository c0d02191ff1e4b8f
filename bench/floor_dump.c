/* The floor of `catsuite dump --json FILE` and `catsuite dump --csv FILE`: the directory file
 * read in one call, its entries formatted by hand into one buffer, written in one call. The JSON
 * is laid out as the tool's library lays it out (keys in order, two blanks a level). */
#include "floor.h"

/* Accepts one file name and exactly one of the two format flags, then walks the entries from 2 up
   to the last one that both the header and the file's whole records cover. Both formats append to
   the same output buffer, either through helpers or by writing into reserved room. Keys, commas
   and indentation live in the string literals, so adding or moving a field means editing them by
   hand. */
static const char kDigits[] = "0123456789ABCDEF";

/* Only the quote and the backslash get a backslash in front, so A"B comes out as "A\"B"; other
   bytes go one at a time through printable. */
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
/* A name is quoted only when it holds a comma or a quote, and inner quotes are doubled: A"B
   becomes "A""B". */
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
/* Each use starts with its own comma, so it can't write an object's first key; bits is therefore
   written separately. */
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
  /* Equal flags mean that neither or both formats were asked for. */
  if (file == NULL || json == csv) _exit(2);
  size_t len;
  const uint8_t* b = readWhole(file, &len);
  if (b == NULL) _exit(2);
  const size_t records = len / DIR_RECORD_BYTES;
  /* Without one whole record the header is not read, and a last of 0 leaves both loops empty. */
  const int last = records > 0 ? dir_header_last(b) : 0;
  const size_t held = records * DIR_ENTRIES_PER_RECORD;
  /* Stops at the entries really present, so a header claiming more can't send the loops past the
     buffer. */
  const int end = (size_t)last <= held ? last : (int)held;
  if (json) {
    EMITS("{\n  \"file\": ");
    jsonText((const uint8_t*)file, strlen(file));
    EMITS(",\n  \"last\": ");
    dec(last);
    EMITS(",\n  \"length\": ");
    dec((long)len);
    EMITS(",\n  \"maps\": [");
    for (int e = 2; e <= end; ++e) {
      const uint8_t* p = b + dir_entry_pos(e);
      DirEntry x;
      dir_entry_decode(p, &x);
      if (e > 2) EMITS(",");
      EMITS("\n    {\n      \"bits\": ");
      dec(x.bits);
      FIELD("byte", x.byte);
      FIELD("cols", x.cols);
      FIELD("index", e);
      FIELD("item", x.item);
      FIELD("itro", x.itro);
      EMITS(",\n      \"name\": ");
      jsonText(x.name, nameLen(x.name));
      EMITS(",\n      \"nameBytes\": \"");
      /* The digits are written in place, so obLen_ must then advance by exactly the size reserved
         here. Byte 0x4D gives "4D". */
      char* h = room(2 * ENTRY_NAME_BYTES);
      for (int i = 0; i < ENTRY_NAME_BYTES; ++i) {
        h[2 * i] = kDigits[x.name[i] >> 4];
        h[2 * i + 1] = kDigits[x.name[i] & 15];
      }
      obLen_ += 2 * ENTRY_NAME_BYTES;
      EMITS("\"");
      FIELD("reserved", x.reserved);
      FIELD("status", x.status);
      FIELD("subj", x.subj);
      FIELD("type", x.type);
      EMITS("\n    }");
    }
    /* With no entries the bracket closes on its own line, giving []. */
    if (end >= 2) EMITS("\n  ]\n}\n");
    else EMITS("]\n}\n");
  } else {
    EMITS("index,name,bits,status,type,reserved,subj,item,itro,cols,byte\n");
    for (int e = 2; e <= end; ++e) {
      DirEntry x;
      dir_entry_decode(b + dir_entry_pos(e), &x);
      dec(e);
      EMITS(",");
      csvName(x.name, nameLen(x.name));
      /* The order must match the column titles written above. */
      const int v[9] = {x.bits, x.status, x.type, x.reserved, x.subj, x.item, x.itro, x.cols, x.byte};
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
