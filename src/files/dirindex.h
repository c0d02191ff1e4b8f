// An index of a held directory file's entries by the first 8 characters of their names, as FNDMAP
// compares them, so that finding a map needs neither I/O nor a scan. It follows the records
// written to the held copy and answers exactly what the scan of entries 2 to n + 1 answers: the
// first entry with the name, an entry cut short by the end of the file reading as zeros after the
// bytes it has.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "io/held_file.h"
#include "text/word.h"

namespace cat {

class DirIndex {
 public:
  using Key = std::array<Word, 8>;

  // The key FNDMAP compares for a stored entry: its first 8 characters unpacked (UNPKCH of its
  // first 4 words, which are the entry's first 8 bytes).
  static Key keyOfEntry(const uint8_t* entry);

  // Brings the index up to the held copy: the stretches written since, and records that the file
  // has grown by. The first call indexes the whole copy.
  void update(std::span<const uint8_t> image, const std::vector<HeldFile::Change>& changed);

  // The first directory index from 2 to limit whose entry has the key, or 0.
  int32_t find(const Key& key, int32_t limit) const;

  // The same from `from` on, read off the copy itself: for a session that looks a name up once
  // or twice, where building the index would cost more than the look.
  static int32_t scan(std::span<const uint8_t> image, const Key& key, int32_t from, int32_t limit);
  bool built() const { return built_; }
  int scans = 0;  // lookups answered by scan() before the index was built

  // The last lookup that find() answered, with the version of the held copy (HeldFile::version)
  // that the index was brought up to for it: while the copy keeps that version, the same lookup
  // has the same answer (an ADD looks its name up twice).
  struct Memo {
    uint64_t version = 0;  // 0: none
    Key key{};
    int32_t limit = 0;
    int32_t hit = 0;
  };
  Memo last{};

 private:
  // A key in 8 bytes: the magnitudes' bytes of the entry's first four words, with the sign of
  // the first character in the top bit of the second (which a stored entry's key never sets
  // otherwise: a second character of 128 comes only with a first of 0). Every stored entry's key
  // has one; a key that has none is no stored entry's.
  using Packed = uint64_t;
  static bool pack(const Key& key, Packed& out);
  // The key of an entry whose first 8 bytes, read as a little-endian number, are raw.
  static Packed packedOfRaw(uint64_t raw);
  Packed keyOf(int32_t e) const { return packedOfRaw(raw_[static_cast<size_t>(e)]); }
  struct Slot {
    Packed key = 0;     // held in the slot, so that a lookup touches one place
    int32_t first = 0;  // the lowest index with the key; 0 empty, -1 removed
    int32_t count = 0;  // entries with the key
  };
  void rebuild();
  void insert(int32_t index);
  void erase(int32_t index);
  size_t slotOf(Packed key) const;
  // The slot that holds the key, else the empty slot that ends its search.
  size_t slotFor(Packed key) const;
  // Reads entry e's key from the copy. False when its first 8 bytes are as they were; an entry
  // in the table is taken out under its old key first.
  bool readKey(int32_t e, std::span<const uint8_t> image, bool inTable);

  bool built_ = false;
  int32_t entries_ = 0;          // entries of which the copy holds a byte
  std::vector<uint64_t> raw_;    // the first 8 bytes of each entry, by directory index: its key
  std::vector<Slot> slots_;      // open addressing, one slot a key
  size_t used_ = 0, removed_ = 0;
  int32_t inTable_ = 0;          // entries 2 to this are in the table (or being brought up to date)
  std::vector<int32_t> touched_;  // the entries an update takes out and puts back, kept for the next
};

}  // namespace cat
