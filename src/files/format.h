/* The on-disk formats that the system reads and writes: the directory file (the project file and
 * the MASTER directory file), its entries and its header entry, and the words of a map header.
 * Plain C, so that the C programs beside the system (the benchmark's floors) read the same facts;
 * every 16-bit value is little-endian, two's complement, encoded byte by byte (io/le_codec.h). */
#ifndef CATMNT_FILES_FORMAT_H
#define CATMNT_FILES_FORMAT_H

#include <stddef.h>
#include <stdint.h>

#include "io/le_codec.h" /* le16_get, le16_put */

#ifdef __cplusplus
extern "C" {
#endif

/* ---- the directory file: records of entries, entry 1 the header ---- */

#define DIR_RECORD_BYTES 512       /* one record (block) of a directory file */
#define DIR_RECORD_WORDS 256
#define DIR_ENTRY_BYTES 32         /* one directory entry */
#define DIR_ENTRY_WORDS 16
#define DIR_ENTRIES_PER_RECORD 16
#define DIR_HEADER_INDEX 1         /* entry 1 is the directory header */
#define DIR_FIRST_MAP 2            /* maps occupy entries 2 to L */
#define DIR_LAST_INDEX_MAX 32767   /* the highest last entry index L a 16-bit word holds */
#define DIR_MAX_MAPS (DIR_LAST_INDEX_MAX - 1)
/* The records that entries 1 to DIR_LAST_INDEX_MAX take (2,048). */
#define DIR_MAX_RECORDS ((DIR_LAST_INDEX_MAX - 1) / DIR_ENTRIES_PER_RECORD + 1)
/* The bytes of those records: all of a directory file that any catalog can use. */
#define DIR_MAX_BYTES ((size_t)DIR_MAX_RECORDS * DIR_RECORD_BYTES)

/* The 1-based word number of a field at a byte offset, and the offset of a word number. */
#define FORMAT_WORD_AT(offset) ((offset) / 2 + 1)
#define FORMAT_OFFSET_OF(word) (((word) - 1) * 2)

/* Fields of an entry: byte offset, width in bytes, and (for the word fields) 1-based word number.
 * BITS and STATUS are the low and the high byte of word 9. */
#define ENTRY_NAME_OFF 0           /* packed text, its characters in byte order */
#define ENTRY_NAME_BYTES 16
#define ENTRY_NAME_WORDS 8
#define ENTRY_NAME_STORED 10       /* the characters of a name that ADD stores (words 1 to 5) */
#define ENTRY_BITS_OFF 16
#define ENTRY_BITS_BYTES 1
#define ENTRY_STATUS_OFF 17
#define ENTRY_STATUS_BYTES 1
#define ENTRY_FLAGS_WORD FORMAT_WORD_AT(ENTRY_BITS_OFF) /* word 9: BITS | STATUS << 8 */
#define ENTRY_TYPE_OFF 18
#define ENTRY_TYPE_BYTES 2
#define ENTRY_TYPE_WORD FORMAT_WORD_AT(ENTRY_TYPE_OFF) /* 10 */
#define ENTRY_RESERVED_OFF 20      /* 0 in new entries, kept when an entry is replaced */
#define ENTRY_RESERVED_BYTES 2
#define ENTRY_RESERVED_WORD FORMAT_WORD_AT(ENTRY_RESERVED_OFF) /* 11 */
#define ENTRY_SUBJ_OFF 22
#define ENTRY_SUBJ_BYTES 2
#define ENTRY_SUBJ_WORD FORMAT_WORD_AT(ENTRY_SUBJ_OFF) /* 12 */
#define ENTRY_ITEM_OFF 24
#define ENTRY_ITEM_BYTES 2
#define ENTRY_ITEM_WORD FORMAT_WORD_AT(ENTRY_ITEM_OFF) /* 13 */
#define ENTRY_ITRO_OFF 26
#define ENTRY_ITRO_BYTES 2
#define ENTRY_ITRO_WORD FORMAT_WORD_AT(ENTRY_ITRO_OFF) /* 14 */
#define ENTRY_COLS_OFF 28
#define ENTRY_COLS_BYTES 2
#define ENTRY_COLS_WORD FORMAT_WORD_AT(ENTRY_COLS_OFF) /* 15 */
#define ENTRY_BYTE_OFF 30
#define ENTRY_BYTE_BYTES 2
#define ENTRY_BYTE_WORD FORMAT_WORD_AT(ENTRY_BYTE_OFF) /* 16 */

/* The header entry (entry 1): all zero as initialization writes it but for its last word, which
 * holds the last entry index L. */
#define HEADER_LAST_OFF ENTRY_BYTE_OFF   /* 30 */
#define HEADER_LAST_WORD ENTRY_BYTE_WORD /* 16 */

/* ---- the map header: records 1 and 2 of a map file, 256 words numbered from 1 ---- */

#define MAP_RECORD_BYTES 256       /* a map file's record */
#define MAP_RECORD_WORDS 128
#define MAP_HEADER_RECORDS 2
#define MAP_HEADER_BYTES 512
#define MAP_HEADER_WORDS 256

#define MAP_ROWS_WORD 60           /* rows of a row-and-column map */
#define MAP_ROWS_OFF FORMAT_OFFSET_OF(MAP_ROWS_WORD) /* 118 */
#define MAP_COLS_WORD 61           /* columns of a row-and-column map */
#define MAP_COLS_OFF FORMAT_OFFSET_OF(MAP_COLS_WORD) /* 120 */
#define MAP_TYPE_WORD 62           /* the map type */
#define MAP_TYPE_OFF FORMAT_OFFSET_OF(MAP_TYPE_WORD) /* 122 */
#define MAP_ITEMS_WORD 63          /* number of items */
#define MAP_ITEMS_OFF FORMAT_OFFSET_OF(MAP_ITEMS_WORD) /* 124 */
#define MAP_SUBJ_WORD 67           /* subjects; attributes of a row-and-column map */
#define MAP_SUBJ_OFF FORMAT_OFFSET_OF(MAP_SUBJ_WORD) /* 132 */
#define MAP_GRID_FLAGS_WORD 185    /* an entry's BITS and STATUS, for the grid types */
#define MAP_GRID_FLAGS_OFF FORMAT_OFFSET_OF(MAP_GRID_FLAGS_WORD) /* 368 */
#define MAP_GRID_COLS_WORD 191     /* an entry's COLS, for the grid types */
#define MAP_GRID_COLS_OFF FORMAT_OFFSET_OF(MAP_GRID_COLS_WORD) /* 380 */

/* The map types: a type word from 1 to 18 is a map that ADD may enter. ADDMAP enters types 5
   to 9 as grids (the entry's flags, rows, columns and grid columns from the header's words);
   ADD shows types 6 to 9 with their rows and columns. */
#define MAP_TYPE_FIRST 1
#define MAP_TYPE_LAST 18
#define MAP_GRID_TYPE_FIRST 5
#define MAP_GRID_TYPE_LAST 9
#define MAP_ROWS_SHOWN_TYPE_FIRST 6
static inline int map_type_legal(int type) { return type >= MAP_TYPE_FIRST && type <= MAP_TYPE_LAST; }
static inline int map_type_grid(int type) { return type >= MAP_GRID_TYPE_FIRST && type <= MAP_GRID_TYPE_LAST; }
static inline int map_type_rows_shown(int type) {
  return type >= MAP_ROWS_SHOWN_TYPE_FIRST && type <= MAP_GRID_TYPE_LAST;
}

/* ---- where entries lie ---- */

/* The record (from 1) that holds entry e (from 1). */
static inline int32_t dir_record_of(int32_t e) { return (e - 1) / DIR_ENTRIES_PER_RECORD + 1; }
/* The byte offset of entry e in the file, and within its record. */
static inline size_t dir_entry_pos(int32_t e) { return (size_t)(e - 1) * DIR_ENTRY_BYTES; }
static inline size_t dir_entry_in_record(int32_t e) { return (size_t)((e - 1) % DIR_ENTRIES_PER_RECORD) * DIR_ENTRY_BYTES; }
/* The first and the last entry of record r. */
static inline int32_t dir_first_of_record(int32_t r) { return (r - 1) * DIR_ENTRIES_PER_RECORD + 1; }
static inline int32_t dir_last_of_record(int32_t r) { return r * DIR_ENTRIES_PER_RECORD; }

/* L from the bytes of the header entry (record 1's first 32 bytes), and L stored there. */
static inline int16_t dir_header_last(const uint8_t* header) { return le16_get(header + HEADER_LAST_OFF); }
static inline void dir_set_header_last(uint8_t* header, int16_t last) { le16_put(header + HEADER_LAST_OFF, last); }

/* Word w (from 1) of entry e of a directory file's bytes, which must hold the entry. */
static inline int16_t dir_entry_word(const uint8_t* file, int32_t e, int w) {
  return le16_get(file + dir_entry_pos(e) + FORMAT_OFFSET_OF(w));
}

/* A map header word by its number, from the header's bytes (MAP_HEADER_BYTES of them). */
static inline int16_t map_header_word(const uint8_t* header, int word) { return le16_get(header + FORMAT_OFFSET_OF(word)); }

/* ---- one entry, field by field ---- */

typedef struct DirEntry {
  uint8_t name[ENTRY_NAME_BYTES];
  uint8_t bits, status;
  int16_t type, reserved, subj, item, itro, cols, byte;
} DirEntry;

static inline void dir_entry_decode(const uint8_t* p, DirEntry* e) {
  for (int i = 0; i < ENTRY_NAME_BYTES; ++i) e->name[i] = p[ENTRY_NAME_OFF + i];
  e->bits = p[ENTRY_BITS_OFF];
  e->status = p[ENTRY_STATUS_OFF];
  e->type = le16_get(p + ENTRY_TYPE_OFF);
  e->reserved = le16_get(p + ENTRY_RESERVED_OFF);
  e->subj = le16_get(p + ENTRY_SUBJ_OFF);
  e->item = le16_get(p + ENTRY_ITEM_OFF);
  e->itro = le16_get(p + ENTRY_ITRO_OFF);
  e->cols = le16_get(p + ENTRY_COLS_OFF);
  e->byte = le16_get(p + ENTRY_BYTE_OFF);
}

static inline void dir_entry_encode(const DirEntry* e, uint8_t* p) {
  for (int i = 0; i < ENTRY_NAME_BYTES; ++i) p[ENTRY_NAME_OFF + i] = e->name[i];
  p[ENTRY_BITS_OFF] = e->bits;
  p[ENTRY_STATUS_OFF] = e->status;
  le16_put(p + ENTRY_TYPE_OFF, e->type);
  le16_put(p + ENTRY_RESERVED_OFF, e->reserved);
  le16_put(p + ENTRY_SUBJ_OFF, e->subj);
  le16_put(p + ENTRY_ITEM_OFF, e->item);
  le16_put(p + ENTRY_ITRO_OFF, e->itro);
  le16_put(p + ENTRY_COLS_OFF, e->cols);
  le16_put(p + ENTRY_BYTE_OFF, e->byte);
}

#ifdef __cplusplus
}
#endif

#endif
