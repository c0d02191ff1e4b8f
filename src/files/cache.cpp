// The directory block cache.
#include "files/cache.h"

#include <algorithm>

#include "io/coding.h"
#include "text/status.h"

namespace cat {

using namespace layout;

namespace {

void message(FilesEnv& env, const char* routine, bool writing, Word status, Word rec, Word channel) {
  env.io.writeFormatted(env.conOut,
                        {lit(" *"), lit(routine), lit("*  ERROR"), I(5), lit(writing ? " WRITING RECORD" : " READING RECORD"), I(5),
                         lit(writing ? " TO CHANNEL " : " FROM CHANNEL "), I(5)},
                        {status, rec, channel});
}

// Makes a record taken from the held copy the cache's own bytes. Nothing writes the file while
// the cache holds a record taken from its copy but the cache itself, so that when the copy is
// gone (its channel closed, or a write to it failed) the record is read as the file holds it.
void own(FilesEnv& env) {
  BlockCache& k = env.cache;
  if (!k.lazy) return;
  k.lazy = false;
  if (const uint8_t* record = heldRecord(env, k.channel, k.block)) {
    std::copy_n(record, DIR_RECORD_BYTES, k.bytes.begin());
    k.heldAt = env.io.heldVersion(k.channel);
    return;
  }
  size_t have = 0;
  if (env.io.readDirect(k.channel, k.block, k.bytes, &have) > 0) have = 0;
  std::fill(k.bytes.begin() + static_cast<std::ptrdiff_t>(have), k.bytes.end(), uint8_t{0});
}

// The held record's bytes where they are: the cache's own, or the held copy's.
const uint8_t* blockData(FilesEnv& env) {
  const BlockCache& k = env.cache;
  if (k.lazy) {
    if (const uint8_t* record = heldRecord(env, k.channel, k.block)) return record;
    own(env);
  }
  return k.bytes.data();
}

Word writeBack(FilesEnv& env, Word channel) {
  own(env);
  if (env.ordered && env.io.unsyncedOtherThan(channel, env.cache.block)) {
    const Word s = env.io.syncChannel(channel);
    if (s != 0) return s;
  }
  BlockCache& k = env.cache;
  const bool ours = channel == k.channel;
  // A record written back already, with nothing stored since, that the held copy holds as it is
  // (at the version it was taken or written at, else byte for byte) needs no transfer: the file
  // holds these bytes, or will at the sync point.
  if (k.onDisk && ours) {
    const uint8_t* record = heldRecord(env, channel, k.block);
    if (record != nullptr && ((k.heldAt != 0 && k.heldAt == env.io.heldVersion(channel)) ||
                              std::equal(k.bytes.begin(), k.bytes.end(), record)))
      return 0;
  }
  const Word s = env.io.writeDirect(channel, k.block, k.bytes, k.storedFrom, k.storedTo, ours ? k.heldAt : 0);
  k.onDisk = s == 0 && ours;
  // Written, the record is the held copy's now, where the copy holds it.
  k.heldAt = k.onDisk && heldRecord(env, channel, k.block) != nullptr ? env.io.heldVersion(channel) : 0;
  return s;
}

// Loads block b of channel c for the routine named (whose message a failure gets). Returns the
// status; `taken` is the record in the held copy when it was taken from there just now.
Word load(FilesEnv& env, const char* routine, Word c, Word b, const uint8_t*& taken) {
  taken = nullptr;
  BlockCache& k = env.cache;
  if (k.channel != c) {
    if (k.modified == 1) {
      const Word s = writeBack(env, k.channel);
      if (s > 0) {
        message(env, routine, true, s, k.block, k.channel);
        return s;
      }
    }
    k.channel = c;
    k.block = 0;
    k.modified = 0;
    k.lazy = false;
  }
  if (k.block == b) return 0;
  if (k.modified == 1) {
    const Word s = writeBack(env, c);
    if (s > 0) {
      message(env, routine, true, s, k.block, c);
      return s;
    }
  }
  k.block = b;
  k.modified = 0;
  k.lazy = false;
  k.storedFrom = k.storedTo = 0;
  k.heldAt = 0;
  // A record that the held copy holds whole is taken from the copy, without the checks of a
  // transfer (and without a copy until one is needed).
  if ((taken = heldRecord(env, c, b)) != nullptr) {
    k.lazy = true;
    k.have = DIR_RECORD_BYTES;
    k.onDisk = true;
    return 0;
  }
  size_t have = 0;
  const Word s = env.io.readDirect(c, b, k.bytes, &have);
  if (s > 0) {
    k.block = 0;  // nothing held: undefined data never reaches the file
    k.have = 0;
    message(env, routine, false, s, b, c);
    return s;
  }
  // A record cut short by the end of the file keeps the bytes it has and reads as zeros after
  // them, so that writing it back keeps what the file held; one wholly beyond it holds zeros.
  k.have = static_cast<int32_t>(have);
  std::fill(k.bytes.begin() + static_cast<std::ptrdiff_t>(have), k.bytes.end(), uint8_t{0});
  k.onDisk = s == 0;
  return s;
}

// The first data word of entry `index` in its block.
size_t offsetOf(int32_t index) { return dir_entry_in_record(index) / 2; }

}  // namespace

const uint8_t* heldRecord(FilesEnv& env, Word channel, Word rec) {
  const auto* image = env.io.held(channel);
  if (image == nullptr || rec < 1) return nullptr;
  const size_t at = static_cast<size_t>(rec - 1) * DIR_RECORD_BYTES;
  return at + DIR_RECORD_BYTES <= image->size() ? image->data() + at : nullptr;
}

OrderedWrites::OrderedWrites(FilesEnv& env, Word channel)
    : env_(env), channel_(channel), was_(env.ordered), deferred_(env.io.deferredRecord(channel)) {
  env.io.must(env.io.deferWrites(channel, 0), Op::Write, channel);
  env.ordered = true;
}

OrderedWrites::~OrderedWrites() {
  env_.ordered = was_;
  env_.io.deferWrites(channel_, deferred_);  // nothing waits now: no write is made
}

namespace {
// The record of entry `index` loaded for GETMAP or PUTMAP (`who`): false, with the status, when
// there is no such entry or the record cannot be read. `at` is the entry's word in the record, `n`
// the words of an array of `size` words that the entry's 16 words fill.
bool entryLoaded(FilesEnv& env, const char* who, Word channel, int32_t index, size_t size, Word& status, size_t& at,
                 size_t& n, const uint8_t*& taken) {
  status = 0;
  if (index < 1) return false;
  status = load(env, who, channel, blockOf(index), taken);
  if (st::isError(status)) return false;
  at = offsetOf(index);
  n = std::min<size_t>(size, DIR_ENTRY_WORDS);
  return true;
}
}  // namespace

void GETMAP(FilesEnv& env, Word channel, int32_t index, Words entry, Word& status) {
  size_t off = 0, n = 0;  // words past the array are dropped
  const uint8_t* taken = nullptr;
  if (!entryLoaded(env, "GETMAP", channel, index, entry.size(), status, off, n, taken)) return;
  decodeWords(std::span<const uint8_t>((taken != nullptr ? taken : blockData(env)) + 2 * off, 2 * n), entry.subspan(0, n));
}

void PUTMAP(FilesEnv& env, Word channel, int32_t index, CWords entry, Word& status) {
  size_t off = 0, n = 0;  // words past the array store as 0
  const uint8_t* taken = nullptr;
  if (!entryLoaded(env, "PUTMAP", channel, index, entry.size(), status, off, n, taken)) return;
  if (taken != nullptr) {
    std::copy_n(taken, DIR_RECORD_BYTES, env.cache.bytes.begin());  // own() without a second look
    env.cache.lazy = false;
    env.cache.heldAt = env.io.heldVersion(channel);
  }
  own(env);
  uint8_t* at = env.cache.bytes.data() + 2 * off;
  encodeWordsInto(entry.subspan(0, n), std::span<uint8_t>(at, 2 * n));
  std::fill_n(at + 2 * n, 2 * (DIR_ENTRY_WORDS - n), uint8_t{0});
  BlockCache& k = env.cache;
  const size_t from = 2 * off, to = from + DIR_ENTRY_BYTES;
  k.storedFrom = k.storedFrom < k.storedTo ? std::min(k.storedFrom, from) : from;
  k.storedTo = std::max(k.storedTo, to);
  env.cache.modified = 1;
  env.cache.onDisk = false;
}

void emptyCache(FilesEnv& env) {
  env.cache.channel = -1;
  env.cache.modified = -1;
  env.cache.onDisk = false;
}

void flushCache(FilesEnv& env) {
  if (env.cache.block < 1 || env.cache.channel <= 0) return;  // no block held
  env.io.must(writeBack(env, env.cache.channel), Op::Write, env.cache.channel);
}

void RDBLK(FilesEnv& env, Word channel, Word rec, Words buffer, Word& status) {
  status = 0;
  if (rec >= 1) {
    // A record cut short by the end of the file leaves the words it does not reach as they were.
    std::array<uint8_t, MAP_RECORD_BYTES> bytes;  // only the bytes read are looked at
    size_t have = 0;
    status = env.io.readDirect(channel, rec, bytes, &have);
    const size_t words = std::min<size_t>(buffer.size(), MAP_RECORD_WORDS);
    const size_t whole = std::min(words, have / 2);
    decodeWords(std::span<const uint8_t>(bytes.data(), 2 * whole), buffer.subspan(0, whole));
    if (whole < words && 2 * whole < have) buffer[whole] = makeWord(bytes[2 * whole], highByte(buffer[whole]));
  }
  if (st::isError(status) || rec < 1) {
    env.io.writeFormatted(env.conOut,
                          {lit(" *RDBLK*  ERROR"), I(5), lit(" READING RECORD"), I(5), lit(" FROM CHANNEL "), I(5)},
                          {status, rec, channel});
  }
}

}  // namespace cat
