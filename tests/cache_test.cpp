// The directory block cache: GETMAP, PUTMAP, write-back, emptying, flushing, RDBLK, and the
// host reads and writes they cost.
#include <gtest/gtest.h>

#include <array>

#include "files/cache.h"
#include "files/format.h"
#include "fixture.h"
#include "io/coding.h"

namespace cat {
namespace {

using test::Env;
using Entry = std::array<Word, DIR_ENTRY_WORDS>;

struct Dir : Env {
  explicit Dir(size_t records) {
    auto& b = host.file("PROJ")->bytes;
    b.assign(records * DIR_RECORD_BYTES, 0);
    for (int32_t e = 1; e <= static_cast<int32_t>(records) * DIR_ENTRIES_PER_RECORD; ++e)
      le16_put(&b[dir_entry_pos(e)], static_cast<Word>(e));  // word 1 = index
    io.open(2, test::directSpec("PROJ", DIR_RECORD_BYTES));
    host.reads = host.writes = 0;
  }
};

TEST(Cache, OneReadPerSixteenEntries) {
  Dir d(3);
  Entry e{};
  Word st = 0;
  for (int k = 2; k <= 16; ++k) {
    GETMAP(d.files, 2, k, e, st);
    EXPECT_EQ(e[0], k);
  }
  EXPECT_EQ(d.host.reads, 1);
  GETMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(e[0], 17);
  EXPECT_EQ(d.host.reads, 2);
  for (int k = 18; k <= 48; ++k) GETMAP(d.files, 2, k, e, st);
  EXPECT_EQ(d.host.reads, 3);
  EXPECT_EQ(d.host.writes, 0);
}

TEST(Cache, OneWritePerChangedRecordAtTheSwitch) {
  Dir d(2);
  Entry e{};
  e.fill(5);
  Word st = 0;
  for (int k = 2; k <= 16; ++k) PUTMAP(d.files, 2, k, e, st);
  EXPECT_EQ(d.host.writes, 0);  // deferred
  GETMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(d.host.writes, 1);  // record 1 written before record 2 is read
  EXPECT_EQ(d.host.reads, 2);
  EXPECT_EQ(le16_get(&d.host.bytes("PROJ")[dir_entry_pos(16)]), 5);
  flushCache(d.files);
  EXPECT_EQ(d.host.writes, 2);
}

TEST(Cache, EntryInANewRecordAndEmptyFile) {
  Dir d(1);
  Entry e{};
  e[0] = 99;
  Word st = 0;
  PUTMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(st, -1);
  GETMAP(d.files, 2, 1, e, st);  // the switch writes record 2
  const auto b = d.host.bytes("PROJ");
  ASSERT_EQ(b.size(), size_t{2 * DIR_RECORD_BYTES});
  EXPECT_EQ(le16_get(&b[dir_entry_pos(17)]), 99);
  for (size_t i = dir_entry_pos(17) + 2; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;

  Env empty;
  empty.host.file("EMPTY");
  empty.io.open(2, test::directSpec("EMPTY", DIR_RECORD_BYTES));
  Entry z{};
  z.fill(3);
  GETMAP(empty.files, 2, 1, z, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(z, Entry{});  // an end-of-file block holds zeros
}

TEST(Cache, EmptiedCacheDropsTheModifiedBlock) {
  Dir d(2);
  Entry e{};
  e.fill(8);
  Word st = 0;
  PUTMAP(d.files, 2, 3, e, st);
  emptyCache(d.files);
  GETMAP(d.files, 2, 20, e, st);
  EXPECT_EQ(d.host.writes, 0);
  GETMAP(d.files, 2, 3, e, st);
  EXPECT_EQ(e[0], 3);
}

TEST(Cache, FailingWriteBackKeepsTheBlockAndIsTriedAgain) {
  Dir d(2);
  Entry e{};
  e.fill(4);
  Word st = 0;
  PUTMAP(d.files, 2, 2, e, st);
  d.host.file("PROJ")->readOnly = true;
  GETMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(st, 6421);
  EXPECT_EQ(d.files.cache.modified, 1);
  EXPECT_EQ(d.files.cache.block, 1);
  GETMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(st, 6421);
  EXPECT_EQ(d.shown(), "*GETMAP*  ERROR 6421 WRITING RECORD    1 TO CHANNEL     2\r\n"
                       "*GETMAP*  ERROR 6421 WRITING RECORD    1 TO CHANNEL     2");
  d.host.file("PROJ")->readOnly = false;
  GETMAP(d.files, 2, 17, e, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(le16_get(&d.host.bytes("PROJ")[dir_entry_pos(2)]), 4);
}

// A held file's records are read from the copy without a copy into the cache; a stored entry
// makes the record the cache's own; and when the copy goes away (a write to the file failed) the
// record is read as the file holds it.
TEST(Cache, RecordsOfAHeldCopy) {
  Dir d(3);
  d.io.hold(2, 3 * DIR_RECORD_BYTES);
  Entry e{};
  Word st = 0;
  for (int k : {2, 17, 33}) GETMAP(d.files, 2, k, e, st);  // the third read holds the file
  ASSERT_NE(d.io.held(2), nullptr);
  const int reads = d.host.reads;
  GETMAP(d.files, 2, 18, e, st);
  EXPECT_EQ(e[0], 18);
  EXPECT_TRUE(d.files.cache.lazy);
  Entry w{};
  w.fill(9);
  PUTMAP(d.files, 2, 19, w, st);
  EXPECT_FALSE(d.files.cache.lazy);
  GETMAP(d.files, 2, 18, e, st);
  EXPECT_EQ(e[0], 18);
  GETMAP(d.files, 2, 19, e, st);
  EXPECT_EQ(e[0], 9);
  flushCache(d.files);
  EXPECT_EQ(le16_get(&d.host.bytes("PROJ")[dir_entry_pos(19)]), 9);
  EXPECT_EQ(le16_get(&d.host.bytes("PROJ")[dir_entry_pos(20)]), 20);
  EXPECT_EQ(d.host.reads, reads);  // all from the copy
  // The copy goes away while a record of it is held: the record is read from the file.
  GETMAP(d.files, 2, 34, e, st);
  EXPECT_TRUE(d.files.cache.lazy);
  d.host.file("PROJ")->readOnly = true;
  std::array<uint8_t, DIR_RECORD_BYTES> other{};
  EXPECT_NE(d.io.writeDirect(2, 1, other), 0);
  d.host.file("PROJ")->readOnly = false;
  EXPECT_EQ(d.io.held(2), nullptr);
  GETMAP(d.files, 2, 35, e, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(e[0], 35);
  EXPECT_FALSE(d.files.cache.lazy);
}

TEST(Cache, FailedReadHoldsNoBlock) {
  Env e;
  Entry x{};
  Word st = 0;
  e.io.open(2, [] {
    OpenOptions s;
    s.name = "SEQ";
    s.status = OpenStatus::New;
    return s;
  }());
  GETMAP(e.files, 2, 1, x, st);  // a sequential channel: the read fails
  EXPECT_EQ(st, 6203);
  EXPECT_EQ(e.files.cache.block, 0);
  EXPECT_EQ(e.shown(), "*GETMAP*  ERROR 6203 READING RECORD    1 FROM CHANNEL     2");
  PUTMAP(e.files, 2, 1, x, st);
  EXPECT_EQ(st, 6203);
  flushCache(e.files);  // holds nothing, writes nothing
  EXPECT_TRUE(e.host.bytes("SEQ").empty());
}

TEST(Rdblk, RecordsOfAMapFile) {
  Env e;
  std::vector<uint8_t> b(MAP_RECORD_BYTES + 100, 0);
  le16_put(&b[0], 11);
  le16_put(&b[MAP_RECORD_BYTES], 22);
  e.host.file("MAP")->bytes = b;
  e.io.open(10, test::directSpec("MAP", MAP_RECORD_BYTES));
  std::array<Word, MAP_RECORD_WORDS> buf{};
  Word st = 0;
  RDBLK(e.files, 10, 1, buf, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(buf[0], 11);
  RDBLK(e.files, 10, 2, buf, st);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(buf[0], 22);
  RDBLK(e.files, 10, 0, buf, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(e.shown(), "*RDBLK*  ERROR    0 READING RECORD    0 FROM CHANNEL    10");
}

}  // namespace
}  // namespace cat
