// A directory file held in memory with its name index answers exactly as the scan through the
// block cache on the disk: the same maps found (the first of repeated names, zero entries past
// the file's end, damaged entries), the same bytes written, the same messages; and it reads the
// file once and writes only the records that change.
#include <gtest/gtest.h>

#include <random>

#include "files/directory.h"
#include "files/format.h"
#include "fixture.h"
#include "io/coding.h"
#include "suitefiles.h"

namespace cat {
namespace {

using Entry = std::array<Word, DIR_ENTRY_WORDS>;

// A damaged or odd catalog: repeated names, zero and packed-looking entries, names that agree in
// their first 8 characters, L beyond the file and a partial last record.
std::vector<uint8_t> randomCatalog(std::mt19937& rng, const std::vector<std::string>& pool) {
  const int records = std::uniform_int_distribution<int>(0, 5)(rng);
  std::vector<Word> words(static_cast<size_t>(records) * DIR_RECORD_WORDS, 0);
  for (int e = 2; e <= records * DIR_ENTRIES_PER_RECORD; ++e) {
    const Words w = Words(words).subspan(static_cast<size_t>(e - 1) * DIR_ENTRY_WORDS, DIR_ENTRY_WORDS);
    const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    if (kind == 0) continue;  // all zero
    if (kind == 1) {
      for (Word& x : w) x = static_cast<Word>(rng());
      continue;
    }
    std::array<Word, 16> n{};
    setText(n, pool[rng() % pool.size()]);
    PACKCH(n, w.subspan(0, 5), 10);
    put(w, ENTRY_FLAGS_WORD, 1);
    put(w, ENTRY_TYPE_WORD, static_cast<Word>(rng() % 20));
  }
  if (records > 0)
    put(words, HEADER_LAST_WORD,
        static_cast<Word>(std::uniform_int_distribution<int>(-2, records * DIR_ENTRIES_PER_RECORD + 20)(rng)));
  auto bytes = encodeWords(words);
  if (!bytes.empty() && rng() % 3 == 0) bytes.resize(bytes.size() - rng() % 300);  // a partial last record
  return bytes;
}

struct Side {
  explicit Side(const std::vector<uint8_t>& file, bool held) {
    e.host.file("PROJ.DT")->bytes = file;
    EXPECT_EQ(e.io.open(2, test::directSpec("PROJ.DT")), 0);
    if (held) {
      e.io.hold(2, size_t{DIR_MAX_RECORDS} * DIR_RECORD_BYTES);
      e.io.holdNow(2);  // the index from the first lookup on
    }
  }
  test::Env e;
};

TEST(DirIndex, AnswersAsTheScanDoesThroughEveryChange) {
  std::mt19937 rng(7);
  const std::vector<std::string> pool{"ROADS", "ROADSIDE1", "ROADSIDE2", "LAKES", "A", "", "WELLS", "roads", "B2"};
  for (int round = 0; round < 300; ++round) {
    const auto file = randomCatalog(rng, pool);
    Side scan(file, false), held(file, true);
    Word lastA = static_cast<Word>(file.size() >= DIR_ENTRY_BYTES ? dir_header_last(file.data()) : 1), mapsA = static_cast<Word>(lastA - 1);
    Word lastB = lastA, mapsB = mapsA;
    for (int step = 0; step < 12; ++step) {
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      Entry a{}, b{};
      setText(a, pool[rng() % pool.size()]);
      if (rng() % 5 == 0) PACKCH(Entry(a), a, 16);  // a packed name
      b = a;
      const int op = static_cast<int>(rng() % 4);
      if (op <= 1) {
        // The map count of a damaged file need not be its L: any count is asked for.
        const Word maps = op == 0 ? mapsA : static_cast<Word>(rng() % 90);
        Word fa = 0, sa = 0, fb = 0, sb = 0;
        FNDMAP(scan.e.files, maps, a, 2, fa, sa);
        FNDMAP(held.e.files, maps, b, 2, fb, sb);
        ASSERT_EQ(fa, fb) << where;
        ASSERT_EQ(sa, sb) << where;
        ASSERT_EQ(a, b) << where;
      } else if (op == 2) {
        std::array<Word, MAP_HEADER_WORDS> h{};
        put(h, MAP_TYPE_WORD, static_cast<Word>(rng() % 20));
        put(h, MAP_ITEMS_WORD, static_cast<Word>(rng() % 50));
        Word s1 = 0, s2 = 0;
        ADDMAP(scan.e.files, lastA, mapsA, a, h, 2, s1);
        ADDMAP(held.e.files, lastB, mapsB, b, h, 2, s2);
        ASSERT_EQ(s1, s2) << where;
      } else {
        Word s1 = 0, s2 = 0;
        DELMAP(scan.e.files, lastA, mapsA, a, 2, s1);
        DELMAP(held.e.files, lastB, mapsB, b, 2, s2);
        ASSERT_EQ(s1, s2) << where;
      }
      ASSERT_EQ(lastA, lastB) << where;
      ASSERT_EQ(mapsA, mapsB) << where;
      ASSERT_EQ(scan.e.host.bytes("PROJ.DT"), held.e.host.bytes("PROJ.DT")) << where;
      ASSERT_EQ(scan.e.shown(), held.e.shown()) << where;
      ASSERT_EQ(held.e.files.cache.block, scan.e.files.cache.block) << where;
    }
  }
}

TEST(DirIndex, AHeldFileIsReadOnceAndOnlyChangedRecordsAreWritten) {
  std::vector<suite::EntrySettings> maps;
  for (int i = 0; i < 100; ++i) maps.push_back({"M" + std::to_string(i), {1}});
  test::Env e;
  e.host.file("PROJ.DT")->bytes = suite::directoryFile(maps);
  ASSERT_EQ(e.io.open(2, test::directSpec("PROJ.DT")), 0);
  Word first = 0, last = 0, n = 0, st = 0;
  TREDIR(e.files, first, last, n, 2, {}, st);
  EXPECT_EQ(e.host.reads, 1);  // record 1 only: a one-shot session may need no more
  std::array<Word, MAP_HEADER_WORDS> h{};
  put(h, MAP_TYPE_WORD, 2);
  for (int i = 0; i < 20; ++i) {
    Entry name{}, found{};
    setText(name, "N" + std::to_string(i));
    Word f = 0, slot = 0;
    found = name;
    FNDMAP(e.files, n, found, 2, f, slot);
    EXPECT_EQ(f, 0);
    ADDMAP(e.files, last, n, name, h, 2, st);
  }
  // The first scan reads record 2, then the whole file once; nothing is read again.
  EXPECT_EQ(e.host.reads, 3);
  EXPECT_EQ(e.host.writes, 20);  // each ADD: the entry's record; the header's waits for the sync point
  Entry name{};
  setText(name, "M50");
  Word f = 0, slot = 0;
  FNDMAP(e.files, n, name, 2, f, slot);
  EXPECT_EQ(f, 52);
  Entry entry{};
  for (int32_t k = 2; k <= n + 1; ++k) GETMAP(e.files, 2, k, entry, st);  // as LIST reads them
  EXPECT_EQ(e.host.writes, 20);  // finding and listing write nothing
  e.io.syncAll();
  EXPECT_EQ(e.host.writes, 21);  // the header's record, once
  EXPECT_EQ(e.host.reads, 3);
}

}  // namespace
}  // namespace cat

namespace cat {
namespace {

// A look off the copy answers as the index does, for every key and start, negative words
// (packed-looking names) and entries cut short by the end of the file among them.
TEST(DirIndex, AScanOfTheCopyAnswersAsTheIndex) {
  std::mt19937 rng(5);
  const std::vector<std::string> pool{"ROADS", "ROADSIDE1", "A", "", "WELLS", "B2"};
  for (int round = 0; round < 200; ++round) {
    auto file = randomCatalog(rng, pool);
    for (size_t i = 0; i + 1 < file.size(); i += 2)
      if (rng() % 40 == 0) file[i + 1] |= 0x80;  // a negative word here and there
    DirIndex index;
    index.update(file, {});
    for (int q = 0; q < 30; ++q) {
      DirIndex::Key key{};
      const int e = 2 + static_cast<int>(rng() % 90);
      if (dir_entry_pos(e + 1) <= file.size() && rng() % 4 != 0) {
        key = DirIndex::keyOfEntry(&file[dir_entry_pos(e)]);
      } else if (rng() % 2 == 0) {
        setText(key, pool[rng() % pool.size()]);
      }
      const int32_t limit = static_cast<int32_t>(rng() % 100);
      EXPECT_EQ(DirIndex::scan(file, key, 2, limit), index.find(key, limit)) << round << " " << q;
    }
  }
}

// Keys at the edges of what an entry's first words can give: negative words (whose first
// character is negative and whose others are magnitudes), -32768, and keys next to them that
// no entry gives. The index answers each as the scan of the copy does.
TEST(DirIndex, KeysOfNegativeWordsAnswerAsTheScan) {
  const Word firsts[] = {-32768, -32767, -256, -255, -129, -1, 0, 1, 127, 128, 255, 256, 0x7FFF};
  const Word others[] = {-32768, -1, 0, 0x80, 0x7F80};
  const size_t entries = std::size(firsts) * std::size(others) + 1;  // the header, then the edge entries
  std::vector<uint8_t> file((entries + DIR_ENTRIES_PER_RECORD - 1) / DIR_ENTRIES_PER_RECORD * DIR_RECORD_BYTES, 0);
  int e = 2;
  for (Word f : firsts)
    for (Word o : others) {
      uint8_t* p = &file[dir_entry_pos(e++)];
      le16_put(p, f);
      le16_put(p + 2, o);
      le16_put(p + 6, static_cast<Word>(-o));
    }
  DirIndex index;
  index.update(file, {});
  std::vector<DirIndex::Key> keys;
  for (int i = 2; i < e; ++i) {
    const DirIndex::Key k = DirIndex::keyOfEntry(&file[dir_entry_pos(i)]);
    keys.push_back(k);
    for (int d : {-128, -1, 1, 128}) {  // its neighbours, most of which no entry gives
      DirIndex::Key n = k;
      n[0] = static_cast<Word>(n[0] + d);
      keys.push_back(n);
      n = k;
      n[1] = static_cast<Word>(n[1] + d);
      keys.push_back(n);
    }
  }
  for (const DirIndex::Key& k : keys) EXPECT_EQ(DirIndex::scan(file, k, 2, e), index.find(k, e)) << k[0] << " " << k[1];
}

}  // namespace
}  // namespace cat
