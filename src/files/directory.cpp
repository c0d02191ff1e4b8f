// Directory operations.
#include "files/directory.h"

#include <algorithm>
#include <array>

#include "files/format.h"
#include "io/coding.h"
#include "text/status.h"

namespace cat {

using namespace layout;

namespace {
using Entry = std::array<Word, DIR_ENTRY_WORDS>;
// Header word w, numbered from 1.
Word hdr(CWords header, int w) { return at(header, w); }
}  // namespace

namespace {

// The index of a held directory file, brought up to date, when it answers what a scan through
// the cache would: the cache holds no block of the file that differs from the file.
const HeldFile::Image* heldAsScanned(FilesEnv& env, Word channel, const HeldFile::Image* image) {
  if (image == nullptr) return nullptr;
  const BlockCache& k = env.cache;
  if (k.channel == channel && k.modified == 1 && k.block >= 1 && !k.onDisk) {
    std::array<uint8_t, DIR_RECORD_BYTES> onDisk{};
    const size_t off = static_cast<size_t>(k.block - 1) * DIR_RECORD_BYTES;
    if (off + DIR_RECORD_BYTES <= image->size())
      std::copy_n(image->begin() + static_cast<std::ptrdiff_t>(off), DIR_RECORD_BYTES, onDisk.begin());
    if (k.bytes != onDisk) return nullptr;
  }
  return image;
}

// The first entry from `from` to limit with the key, from the held copy: read off the copy for
// the first two lookups, from the index (built then, and kept up to date) from the third on.
// -1 when the held copy cannot answer (see heldAsScanned).
int32_t findHeld(FilesEnv& env, Word channel, const HeldFile::Image* held, const DirIndex::Key& key, int32_t from,
                 int32_t limit) {
  const auto* image = heldAsScanned(env, channel, held);
  if (image == nullptr) return -1;
  DirIndex& index = env.indexes[channel];
  if (!index.built() && index.scans < 2) {
    ++index.scans;
    return DirIndex::scan(*image, key, from, limit);
  }
  // Nothing stored into the copy since the same lookup: the index, made from the copy, is as it was.
  const uint64_t version = env.io.heldVersion(channel);
  DirIndex::Memo& last = index.last;
  if (last.version == version && last.limit == limit && last.key == key) return last.hit;
  env.io.takeChanged(channel, env.changed);
  index.update(*image, env.changed);
  last = {version, key, limit, index.find(key, limit)};
  return last.hit;
}

}  // namespace

void FNDMAP(FilesEnv& env, Word maps, Words name, Word channel, Word& found, Word& freeSlot) {
  found = 0;
  freeSlot = 0;
  if (at(name, 1) > 256) UNPKCH(name, ENTRY_NAME_BYTES);
  if (maps >= 1) {
    const int32_t lastIndex = std::min<int32_t>(static_cast<int32_t>(maps) + 1, DIR_LAST_INDEX_MAX);
    Entry entry{};
    // One entry of the scan through the cache: true when its first 8 characters are the name's.
    auto matches = [&](int32_t k) {
      Word st = 0;
      GETMAP(env, channel, k, entry, st);
      Entry copy = entry;
      UNPKCH(copy, ENTRY_NAME_BYTES);
      for (int i = 1; i <= ENTRY_NAME_WORDS; ++i)
        if (at(copy, i) != at(name, i)) return false;
      return true;
    };
    auto take = [&](int32_t k) {
      found = static_cast<Word>(k);
      copyWords(name, entry, DIR_ENTRY_WORDS);
    };
    // The scan while the file is not held (a session that has needed a record or two of it);
    // once it is, the index answers for the entries still to come.
    int32_t k = DIR_FIRST_MAP;
    const HeldFile::Image* held = nullptr;
    for (; k <= lastIndex && (held = env.io.held(channel)) == nullptr; ++k)
      if (matches(k)) return take(k);
    if (k <= lastIndex) {
      DirIndex::Key key{};
      for (int i = 0; i < 8; ++i) key[static_cast<size_t>(i)] = at(name, i + 1);
      const int32_t hit = findHeld(env, channel, held, key, k, lastIndex);  // none before k has the name
      if (hit >= 0) {
        // The cache is left where the scan leaves it: at the entry found, or at the last one read.
        Word st = 0;
        GETMAP(env, channel, hit != 0 ? hit : lastIndex, entry, st);
        if (hit != 0) return take(hit);
      } else {
        for (; k <= lastIndex; ++k)
          if (matches(k)) return take(k);
      }
    }
  }
  freeSlot = wrap16(static_cast<int32_t>(maps) + 2);
}

void ADDMAP(FilesEnv& env, Word& last, Word& maps, Words name, CWords header, Word channel, Word& status) {
  emptyCache(env);
  Entry head{};
  GETMAP(env, channel, DIR_HEADER_INDEX, head, status);
  // An unreadable header (already reported) is never rewritten: that would cut the directory.
  if (st::isError(status)) return;
  last = at(head, HEADER_LAST_WORD);
  if (last < 1) last = 1;  // a damaged header counts as an empty directory
  maps = static_cast<Word>(last - 1);

  // A failed entry access (reported by GETMAP or PUTMAP) ends the operation with the file as it
  // was: the header is written last and only when everything before it succeeded.
  Entry entry{};
  int32_t target = DIR_FIRST_MAP;
  bool update = false;
  if (maps >= 1) {
    std::array<Word, DIR_ENTRY_WORDS> work{};
    copyWords(work, name, ENTRY_NAME_STORED);
    Word found = 0, freeSlot = 0;
    FNDMAP(env, maps, work, channel, found, freeSlot);
    if (found != 0) {
      GETMAP(env, channel, found, entry, status);
      if (st::isError(status)) return;
      target = found;
      update = true;
      std::vector<Word> nameField(entry.begin(), entry.begin() + ENTRY_NAME_WORDS);
      env.io.writeFormatted(env.conOut, {lit(" - UPDATING MAP "), A(2).times(ENTRY_NAME_WORDS)}, {CWords(nameField)});
    } else {
      target = static_cast<int32_t>(last) + 1;
    }
  }
  if (!update && target > DIR_LAST_INDEX_MAX) {
    env.io.writeFormatted(env.conOut, {lit(" *ADDMAP*  DIRECTORY FULL")}, {});
    status = kDirFull;
    return;
  }
  if (!update) {
    if (at(name, 1) > 256) {
      copyWords(entry, name, ENTRY_NAME_STORED / 2);
    } else {
      PACKCH(name, entry, ENTRY_NAME_STORED);
    }
    for (int i = 6; i <= ENTRY_NAME_WORDS; ++i) put(entry, i, 0);
    put(entry, ENTRY_RESERVED_WORD, 0);
  }
  const Word type = hdr(header, MAP_TYPE_WORD);
  const bool grid = map_type_grid(type);
  put(entry, ENTRY_FLAGS_WORD, grid ? hdr(header, MAP_GRID_FLAGS_WORD) : Word{1});
  put(entry, ENTRY_TYPE_WORD, type);
  put(entry, ENTRY_SUBJ_WORD, hdr(header, MAP_SUBJ_WORD));
  put(entry, ENTRY_ITEM_WORD, grid ? hdr(header, MAP_ROWS_WORD) : hdr(header, MAP_ITEMS_WORD));
  put(entry, ENTRY_ITRO_WORD, grid ? hdr(header, MAP_COLS_WORD) : Word{0});
  put(entry, ENTRY_COLS_WORD, grid ? hdr(header, MAP_GRID_COLS_WORD) : Word{0});
  put(entry, ENTRY_BYTE_WORD, 0);

  // The header record waits for the sync point (the next wait for input, piece of console
  // output or the program's end): the entries it counts, in records of their own, are then on
  // the disk before it. So a power loss leaves the header of the last sync point, counting
  // entries that reached the disk, with whatever this ADD wrote beyond them unseen.
  env.io.must(env.io.deferWrites(channel, blockOf(DIR_HEADER_INDEX)), Op::Write, channel);
  PUTMAP(env, channel, target, entry, status);
  if (st::isError(status)) return;
  const Word newLast = update ? last : static_cast<Word>(last + 1);
  GETMAP(env, channel, DIR_HEADER_INDEX, head, status);  // a write-back that fails here is tried again below
  put(head, HEADER_LAST_WORD, newLast);
  PUTMAP(env, channel, DIR_HEADER_INDEX, head, status);
  flushCache(env);
  if (st::isError(status)) return;  // the header was not stored: the counts stay as the file has them
  last = newLast;
  maps = static_cast<Word>(newLast - 1);
}

void DELMAP(FilesEnv& env, Word& last, Word& maps, Words name, Word channel, Word& status, Word* foundAt, Words removed) {
  status = 0;
  if (foundAt != nullptr) *foundAt = 0;
  if (maps < 1) return;
  Word found = 0, freeSlot = 0;
  FNDMAP(env, maps, name, channel, found, freeSlot);
  if (foundAt != nullptr) *foundAt = found;
  if (found == 0) {
    env.io.writeFormatted(env.conOut, {lit(" *DELMAP* THIS MAP DOES NOT EXIST")}, {});
    status = kNotListed;
    return;
  }
  copyWords(removed, name, static_cast<int32_t>(removed.size()));
  DELENT(env, last, maps, found, name, channel, status);
}

// Each move leaves the entry moved in two places until the next move replaces the first of them,
// so a process killed at any moment leaves the directory whole but for one entry repeated right
// after itself; the header that drops the last entry comes after every move. The writes are
// ordered so that a power loss leaves no more than that either. A failed entry access ends the
// operation there: what was moved is flushed (an error there ends the program with the report)
// and the header is not written.
void DELENT(FilesEnv& env, Word& last, Word& maps, Word index, Words buffer, Word channel, Word& status) {
  status = 0;
  OrderedWrites order(env, channel);
  auto failed = [&env, &status]() {
    if (status <= 0) return false;
    flushCache(env);
    return true;
  };
  bool moved = false;
  for (int32_t k = static_cast<int32_t>(index) + 1; k <= last; ++k) {
    GETMAP(env, channel, k, buffer, status);
    if (failed()) return;
    PUTMAP(env, channel, k - 1, buffer, status);
    if (failed()) return;
    moved = true;
  }
  if (moved) flushCache(env);
  GETMAP(env, channel, DIR_HEADER_INDEX, buffer, status);
  if (failed()) return;
  const Word newLast = wrap16(last - 1);
  put(buffer, HEADER_LAST_WORD, newLast);
  PUTMAP(env, channel, DIR_HEADER_INDEX, buffer, status);
  flushCache(env);
  if (st::isError(status)) return;
  last = newLast;
  maps = wrap16(maps - 1);
}

// The file that the removals one after another leave is made in memory first: the entries kept,
// in order, from entry 2 on; and after them what the moves left in each slot that the count no
// longer reaches. A slot is written for the last time by the removal before the one that leaves it
// past the count, so slot last - t + 1 holds the highest entry that the first t - 1 removals left.
// The entries that differ are then written in one pass from the first to the last, through the
// cache with its writes ordered (each record synced before the next is written), and the header
// after them. A process killed, or a power loss, after record r was written leaves under the old
// header the new entries up to record r and the old ones after it: no map lost, the removals not
// reached yet not made, and the kept entries that moved into record r or before from after it
// shown a second time at the start of the old part (check names them, repair removes the copies).
void DELENTS(FilesEnv& env, Word& last, Word& maps, std::span<const int32_t> gone, Word channel, Word& status) {
  status = 0;
  const int32_t n = last;
  std::vector<bool> taken(static_cast<size_t>(std::max<int32_t>(n, 1)) + 1, false);
  std::vector<int32_t> order;  // the removals, each entry once
  order.reserve(gone.size());
  for (int32_t g : gone)
    if (g >= DIR_FIRST_MAP && g <= n && !taken[static_cast<size_t>(g)]) {
      taken[static_cast<size_t>(g)] = true;
      order.push_back(g);
    }
  if (order.empty()) return;
  OrderedWrites ordered(env, channel);
  auto failed = [&env, &status]() {
    if (status <= 0) return false;
    flushCache(env);
    return true;
  };
  std::vector<Entry> was(static_cast<size_t>(n) + 1), now(static_cast<size_t>(n) + 1);
  for (int32_t k = DIR_FIRST_MAP; k <= n; ++k) {
    GETMAP(env, channel, k, was[static_cast<size_t>(k)], status);
    if (failed()) return;
  }
  int32_t kept = DIR_HEADER_INDEX;
  for (int32_t k = DIR_FIRST_MAP; k <= n; ++k)
    if (!taken[static_cast<size_t>(k)]) now[static_cast<size_t>(++kept)] = was[static_cast<size_t>(k)];
  std::fill(taken.begin(), taken.end(), false);
  int32_t top = n;  // the highest entry that the removals so far left
  for (size_t t = 0; t < order.size(); ++t) {
    while (taken[static_cast<size_t>(top)]) --top;
    now[static_cast<size_t>(n) - t] = was[static_cast<size_t>(top)];
    taken[static_cast<size_t>(order[t])] = true;
  }
  bool moved = false;
  for (int32_t k = DIR_FIRST_MAP; k <= n; ++k) {
    if (now[static_cast<size_t>(k)] == was[static_cast<size_t>(k)]) continue;
    PUTMAP(env, channel, k, now[static_cast<size_t>(k)], status);
    if (failed()) return;
    moved = true;
  }
  if (moved) flushCache(env);
  Entry head{};
  GETMAP(env, channel, DIR_HEADER_INDEX, head, status);
  if (failed()) return;
  const auto removed = static_cast<int32_t>(order.size());
  const Word newLast = wrap16(n - removed);
  put(head, HEADER_LAST_WORD, newLast);
  PUTMAP(env, channel, DIR_HEADER_INDEX, head, status);
  flushCache(env);
  if (st::isError(status)) return;
  last = newLast;
  maps = wrap16(maps - removed);
}

bool mapsPastBadHeader(FilesEnv& env, Word channel) {
  // The header entry first (from the held copy where it holds the record): the rest of the
  // record is read only when the header is bad.
  std::array<uint8_t, DIR_ENTRY_BYTES> head;
  if (const uint8_t* held = heldRecord(env, channel, 1)) {
    std::copy_n(held, DIR_ENTRY_BYTES, head.begin());
  } else {
    size_t have = 0;
    if (env.io.readDirect(channel, 1, head, &have) > 0 || have < DIR_ENTRY_BYTES) return false;
  }
  if (dir_header_last(head.data()) >= 1) return false;
  std::array<uint8_t, DIR_RECORD_BYTES> record{};
  size_t have = 0;
  if (env.io.readDirect(channel, 1, record, &have) > 0) return false;
  for (int32_t rec = 1; rec <= DIR_MAX_RECORDS; ++rec) {
    if (rec > 1) {
      record.fill(0);
      if (env.io.readDirect(channel, rec, record, &have) > 0) return false;
    }
    for (size_t off = rec == 1 ? DIR_ENTRY_BYTES : 0; off < have; off += DIR_ENTRY_BYTES) {
      const size_t n = std::min<size_t>(ENTRY_NAME_BYTES, have - off);  // the name field, as far as the file holds it
      if (std::any_of(record.begin() + static_cast<std::ptrdiff_t>(off), record.begin() + static_cast<std::ptrdiff_t>(off + n),
                      [](uint8_t b) { return b != 0; }))
        return true;
    }
    if (have < record.size()) return false;
  }
  return false;
}

void TREDIR(FilesEnv& env, Word& first, Word& last, Word& maps, Word channel, CWords fileName, Word& status) {
  env.io.hold(channel, size_t{DIR_MAX_RECORDS} * DIR_RECORD_BYTES);  // read once, held for the session
  emptyCache(env);
  Entry head{};
  GETMAP(env, channel, DIR_HEADER_INDEX, head, status);
  first = DIR_FIRST_MAP;
  // A file whose first record is cut short but holds the header whole reads as any other; one
  // that holds part of a header only is no new, empty file and is left as it is.
  if (status == st::kEof && env.cache.have >= DIR_ENTRY_BYTES) status = 0;
  if (status == st::kEof && env.cache.have > 0) {
    std::string shown;
    for (int i = 1; i <= 25 && lowByte(at(fileName, i)) != 0; ++i) shown.push_back(static_cast<char>(lowByte(at(fileName, i))));
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    env.io.writeFormatted(env.conOut, {lit(" *TREDIR*  "), lit(shown), lit(" HOLDS PART OF A HEADER - USE catsuite repair")}, {});
    status = kDirCutShort;
    last = 1;
    maps = 0;
    return;
  }
  if (status == 0) {
    last = at(head, HEADER_LAST_WORD);
    if (last < 1) last = 1;  // a damaged header counts as an empty directory; nothing is written
    maps = static_cast<Word>(last - 1);
    return;
  }
  if (st::isError(status)) {  // an unreadable header is never rewritten
    last = 1;
    maps = 0;
    return;
  }
  std::vector<Word> shown(25);
  copyWords(shown, fileName, 25);
  for (Word& w : shown) w = lowByte(w);
  env.io.writeFormatted(env.conOut, {lit(" INITIALIZING Project File: "), A(1).times(25)}, {CWords(shown)});
  status = 0;
  maps = 0;
  last = 1;
  Entry init{};
  put(init, HEADER_LAST_WORD, 1);
  PUTMAP(env, channel, DIR_HEADER_INDEX, init, status);
  if (status == 0) {
    // Written and synced at once: the header is on the disk before any record after it.
    flushCache(env);
    env.io.must(env.io.syncChannel(channel), Op::Write, channel);
  } else {
    env.io.writeFormatted(env.conOut, {lit(" *TREDIR*  ERROR FROM PUTMAP "), I(5)}, {status});
  }
}

}  // namespace cat
