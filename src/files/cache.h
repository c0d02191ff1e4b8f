// The project file's directory block cache: one 512-byte block for the whole program, through
// which every directory entry is read (GETMAP) and stored (PUTMAP), with deferred write-back;
// and RDBLK, which reads one 256-byte record of a map file.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "files/dirindex.h"
#include "files/format.h"
#include "io/iosys.h"
#include "text/word.h"

namespace cat {

struct BlockCache {
  Word channel = 0;  // -1 after the cache was emptied
  Word block = 0;    // record held; 0: none
  // 1: the data differ from the record on disk and are written back before another record is
  // loaded; 0: they do not; -1: the cache was emptied (emptyCache), with nothing to write back.
  // Only 1 is ever written back.
  Word modified = 0;
  // The record's bytes: an entry read is decoded from them, an entry stored is encoded into them.
  std::array<uint8_t, DIR_RECORD_BYTES> bytes{};
  // A record taken from the held copy is not copied at once: its entries are read from the copy
  // until the cache needs the bytes as its own (an entry stored, the record written).
  bool lazy = false;
  // Inside knowledge, no field of the cache's own: the data are known to be what the record on
  // disk holds (just read or written back, nothing stored since).
  bool onDisk = false;
  // Bytes of the held record that the file held when it was loaded: 512, fewer for a record cut
  // short by the end of the file, 0 for one wholly beyond it.
  int32_t have = 0;
  // The bytes of the record that entries were stored into since it was loaded: [storedFrom,
  // storedTo), told to the write-back, so that a held copy takes just those.
  size_t storedFrom = 0, storedTo = 0;
  // The held copy's version (IoSystem::heldVersion) at which the data, but for the bytes stored
  // into since, were the copy's record as it was: while the copy keeps that version it still holds
  // them, without a look. 0: not known.
  uint64_t heldAt = 0;
};

struct FilesEnv {
  IoSystem& io;
  Word conOut = 6;
  BlockCache cache;
  // Ordered writes: before a record is written, unsynced writes to other records of the file are
  // synced first, so that a power loss cannot keep a later record write and drop an earlier one.
  bool ordered = false;
  // The name index of each directory channel whose file is held in memory.
  std::map<Word, DirIndex> indexes{};
  std::vector<HeldFile::Change> changed{};  // the stretches written to a held copy, as last taken from it
};

// Orders the cache's writes to a directory file while it lives (a directory operation whose
// record writes depend on each other and move entries under the header on the disk): a header
// record that waits for the sync point (see ADDMAP) is first written in a sync point made at
// once (an error there ends the program with the report), and meanwhile every record, the
// header's included, is written when the cache leaves it, after a sync of the others.
class OrderedWrites {
 public:
  OrderedWrites(FilesEnv& env, Word channel);
  ~OrderedWrites();
  OrderedWrites(const OrderedWrites&) = delete;
  OrderedWrites& operator=(const OrderedWrites&) = delete;

 private:
  FilesEnv& env_;
  Word channel_;
  bool was_;
  int32_t deferred_;
};

// The record that holds entry e, as the cache's block number.
inline Word blockOf(int32_t e) { return static_cast<Word>(dir_record_of(e)); }

void GETMAP(FilesEnv& env, Word channel, int32_t index, Words entry, Word& status);
void PUTMAP(FilesEnv& env, Word channel, int32_t index, CWords entry, Word& status);
// Record rec of a directory channel where its held copy holds it whole (what the file holds, or
// will hold at the sync point), or null.
const uint8_t* heldRecord(FilesEnv& env, Word channel, Word rec);
// Drops the held block without writing it.
void emptyCache(FilesEnv& env);
// Writes the held block at once; an I/O error ends the program.
void flushCache(FilesEnv& env);
// Reads record rec (one 256-byte record) of a map file into 128 words of the buffer.
void RDBLK(FilesEnv& env, Word channel, Word rec, Words buffer, Word& status);

}  // namespace cat
