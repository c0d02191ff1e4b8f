// Directory operations on real project files: FNDMAP, ADDMAP, DELMAP, TREDIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <sstream>

#include "files/directory.h"
#include "files/format.h"
#include "io/coding.h"
#include "platform/stream_console.h"
#include "fixture.h"
#include "platform/system_host.h"
#include "session.h"

namespace cat {
namespace {

using Entry = std::array<Word, DIR_ENTRY_WORDS>;
using Header = std::array<Word, MAP_HEADER_WORDS>;

// Puts a catalog on a real disk file and opens it as unit 2, so the directory routines run through
// the whole stack: io, host, file. Messages go to unit 6, which ends in `out`.
struct Disk {
  // The body writes the file before the open, because the open asks for an old file. A failed open
  // is only recorded: gtest's ASSERT macros return from the function and cannot stand in a
  // constructor.
  explicit Disk(const suite::Bytes& project)
      : sc(in, out, err), host(dir.path(), {}, sc), con(sc), io(host, con), files{io, 6, {}} {
    dir.write("PROJ.DT", project);
    OpenOptions s;
    s.name = "PROJ.DT";
    s.access = Access::Direct;
    s.recl = DIR_RECORD_BYTES;
    s.status = OpenStatus::Old;
    EXPECT_EQ(io.open(2, s), 0);
  }
  std::string shown() {
    con.io().flush();  // what the console holds, handed over first
    return out.str();
  }
  // The file as the next sync point leaves it (the header record waits for one after an ADD).
  suite::Bytes bytes() {
    io.syncAll();
    return dir.bytes("PROJ.DT");
  }
  // Entries count from 1 and entry 1 is the header, so map i of a fresh catalog is entry i + 1.
  // Each call syncs and reads the file anew, so it sees a pending header too.
  Word word(int32_t entry, int w) { return dir_entry_word(bytes().data(), entry, w); }
  // Members are built in the order declared here, and the later ones hold on to the earlier: sc
  // takes the streams, host takes dir and sc, io takes host and con. Keep this order when adding a
  // member.
  test::TempDir dir;
  std::istringstream in;
  std::ostringstream out, err;
  StreamConsole sc;
  SystemHost host;
  Console con;
  IoSystem io;
  FilesEnv files;
};

// One character to a word, zeros after the text. The array has the 16 words of a whole entry, not
// just of a name, because FNDMAP copies the entry it finds over it.
std::array<Word, 16> name(const std::string& s) {
  std::array<Word, 16> n{};
  setText(n, s);
  return n;
}

// Words not named here stay zero. The last two arguments matter only to the grid types, 5 and 9 in
// these tests.
Header header(Word type, Word rows, Word cols, Word items, Word subj, Word w185, Word w191) {
  Header h{};
  put(h, MAP_ROWS_WORD, rows);
  put(h, MAP_COLS_WORD, cols);
  put(h, MAP_TYPE_WORD, type);
  put(h, MAP_ITEMS_WORD, items);
  put(h, MAP_SUBJ_WORD, subj);
  put(h, MAP_GRID_FLAGS_WORD, w185);
  put(h, MAP_GRID_COLS_WORD, w191);
  return h;
}

// Map i is MAPi at entry i + 1 with i as its item count, so a misplaced entry shows by its number.
// The header's last index is maps + 1, which is 1 for an empty catalog.
suite::Bytes catalogOf(int maps) {
  std::vector<suite::EntrySettings> e;
  for (int i = 1; i <= maps; ++i) e.push_back({"MAP" + std::to_string(i), {1, 0, 0, static_cast<Word>(i), 1}});
  return suite::directoryFile(e);
}

TEST(Tredir, InitializesAnEmptyFileAndLeavesAFullOne) {
  Disk d({});
  // The outputs start at values that differ from the expected ones, so the checks prove that
  // TREDIR sets them.
  Word first = 0, last = 0, maps = 9, st = 5;
  std::array<Word, 25> fname{};
  setText(fname, "PROJ.DT");
  TREDIR(d.files, first, last, maps, 2, fname, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(maps, 0);
  suite::Bytes want(DIR_RECORD_BYTES, 0);
  dir_set_header_last(want.data(), 1);
  EXPECT_EQ(d.bytes(), want);
  // The message shows all 25 words of fname, one character each: 7 of the name and 18 zeros.
  EXPECT_EQ(d.shown(), "INITIALIZING Project File: PROJ.DT" + std::string(18, '\0'));

  Disk full(catalogOf(3));
  const auto before = full.bytes();
  TREDIR(full.files, first, last, maps, 2, fname, st);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(maps, 3);
  EXPECT_EQ(full.bytes(), before);
  EXPECT_EQ(full.shown(), "");
}

// A last index below 1 is reported as 1, the value of an empty directory, but the file keeps both
// its -5 and the two maps behind it.
TEST(Tredir, DamagedHeaderCountsAsEmptyAndIsNotRewritten) {
  auto b = catalogOf(2);
  dir_set_header_last(b.data(), -5);
  Disk d(b);
  Word first = 0, last = 0, maps = 0, st = 0;
  std::array<Word, 25> fname{};
  TREDIR(d.files, first, last, maps, 2, fname, st);
  EXPECT_EQ(last, 1);
  EXPECT_EQ(maps, 0);
  EXPECT_EQ(d.bytes(), b);
}

TEST(Addmap, EntriesLandInTheirRecords) {
  Disk d(catalogOf(0));
  // These zeros are not what the header says (1). The results below come out right because ADDMAP
  // takes the counts from the file and hands them back.
  Word last = 0, maps = 0, st = 9;
  for (int i = 1; i <= 16; ++i) {
    auto n = name("M" + std::to_string(i));
    ADDMAP(d.files, last, maps, n, header(2, 0, 0, static_cast<Word>(i), 3, 0, 0), 2, st);
    EXPECT_EQ(st, 0);
  }
  EXPECT_EQ(last, 17);
  EXPECT_EQ(maps, 16);
  const auto b = d.bytes();
  ASSERT_EQ(b.size(), size_t{2 * DIR_RECORD_BYTES});  // the 16th map is entry 17, the first of record 2
  EXPECT_EQ(std::string(b.begin() + DIR_RECORD_BYTES, b.begin() + DIR_RECORD_BYTES + 3), "M16");
  EXPECT_EQ(d.word(1, HEADER_LAST_WORD), 17);
  EXPECT_EQ(d.word(17, ENTRY_ITEM_WORD), 16);
  EXPECT_EQ(d.word(17, ENTRY_FLAGS_WORD), 1);  // BITS 1, STATUS 0
}

// The header's fields all hold different numbers, so each wanted value tells its source. Types 5
// and 9 take ITEM from the rows (2), ITRO from the columns (3), COLS from the grid columns word
// (7) and the flags from the grid flags word. The others take ITEM from the item count (4) and get
// flags of 1.
TEST(Addmap, FieldsFromTheHeaderByType) {
  struct Case {
    Word type;
    std::array<Word, 7> want;  // BITS and STATUS, TYPE, SUBJ, ITEM, ITRO, COLS, BYTE
  } cases[] = {{1, {1, 1, 5, 4, 0, 0, 0}},   {5, {0x0102, 5, 5, 2, 3, 7, 0}}, {9, {0x0102, 9, 5, 2, 3, 7, 0}},
               {10, {1, 10, 5, 4, 0, 0, 0}}, {18, {1, 18, 5, 4, 0, 0, 0}}};
  for (const auto& c : cases) {
    // A new disk for each case, since a second GRID in the same catalog would be an update and not
    // a new entry.
    Disk d(catalogOf(0));
    Word last = 0, maps = 0, st = 0;
    auto n = name("GRID");
    ADDMAP(d.files, last, maps, n, header(c.type, 2, 3, 4, 5, 0x0102, 7), 2, st);
    const int w[] = {ENTRY_FLAGS_WORD, ENTRY_TYPE_WORD, ENTRY_SUBJ_WORD, ENTRY_ITEM_WORD,
                     ENTRY_ITRO_WORD,  ENTRY_COLS_WORD, ENTRY_BYTE_WORD};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(d.word(2, w[i]), c.want[i]) << "type " << c.type << " word " << w[i];
    EXPECT_EQ(d.word(2, ENTRY_RESERVED_WORD), 0);
    const auto b = d.bytes();
    EXPECT_EQ(std::string(b.begin() + dir_entry_pos(2), b.begin() + dir_entry_pos(2) + ENTRY_NAME_BYTES),
              std::string("GRID") + std::string(12, '\0'));
  }
}

TEST(Addmap, ExistingNameIsUpdatedInPlace) {
  auto b = catalogOf(3);
  // Two marks that no header field supplies. They must survive, which shows that an update changes
  // fields inside the old entry and does not build a new one.
  le16_put(&b[dir_entry_pos(3) + ENTRY_RESERVED_OFF], 77);  // the reserved word of entry 3 (MAP2)
  b[dir_entry_pos(3) + 10] = 'Q';  // a byte of the name field past the 10 characters
  Disk d(b);
  Word last = 0, maps = 0, st = 0;
  auto n = name("MAP2");
  ADDMAP(d.files, last, maps, n, header(3, 0, 0, 99, 8, 0, 0), 2, st);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(maps, 3);
  EXPECT_EQ(d.word(3, ENTRY_RESERVED_WORD), 77);
  EXPECT_EQ(d.word(3, ENTRY_ITEM_WORD), 99);
  EXPECT_EQ(d.word(3, ENTRY_TYPE_WORD), 3);
  const auto after = d.bytes();
  EXPECT_EQ(std::string(after.begin() + dir_entry_pos(3), after.begin() + dir_entry_pos(3) + ENTRY_NAME_BYTES),
            std::string("MAP2") + std::string(6, '\0') + "Q" + std::string(5, '\0'));
  // The Q shows that the message prints the name as the file holds it, all 16 bytes, and not the
  // name passed in.
  EXPECT_EQ(d.shown(), "- UPDATING MAP MAP2" + std::string(6, '\0') + "Q" + std::string(5, '\0'));
}

// ADDMAP itself does not refuse a last index of 0: it counts as 1, so NEW goes to entry 2, over
// MAP1.
TEST(Addmap, DamagedHeaderCountsAsEmpty) {
  auto b = catalogOf(2);
  dir_set_header_last(b.data(), 0);
  Disk d(b);
  Word last = 0, maps = 0, st = 0;
  auto n = name("NEW");
  ADDMAP(d.files, last, maps, n, header(1, 0, 0, 1, 1, 0, 0), 2, st);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(d.word(1, HEADER_LAST_WORD), 2);
  const auto after = d.bytes();
  EXPECT_EQ(std::string(after.begin() + dir_entry_pos(2), after.begin() + dir_entry_pos(2) + 3), "NEW");
}

TEST(Addmap, FullDirectoryRefusesANewMap) {
  suite::Bytes b(DIR_RECORD_BYTES, 0);
  // Only the index is at its limit; the file has a single record of zeros. The refusal therefore
  // comes from the header's number, and the file must not even grow.
  dir_set_header_last(b.data(), DIR_LAST_INDEX_MAX);
  Disk d(b);
  Word last = 0, maps = 0, st = 0;
  auto n = name("ONEMORE");
  ADDMAP(d.files, last, maps, n, header(1, 0, 0, 1, 1, 0, 0), 2, st);
  EXPECT_NE(st, 0);
  EXPECT_EQ(last, DIR_LAST_INDEX_MAX);
  EXPECT_EQ(d.bytes(), b);
  EXPECT_EQ(d.shown(), "*ADDMAP*  DIRECTORY FULL");
}

TEST(Fndmap, EightCharacterMatchingAndFreeSlot) {
  std::vector<suite::EntrySettings> e{{"ROADS", {1}}, {"ROADSIDE2", {2}}, {"RIVERS", {3}}};
  Disk d(suite::directoryFile(e));
  Word found = 0, freeSlot = 0;
  // ROADSIDE1 and ROADSIDE2 agree in their first 8 characters, so entry 3 matches. ROADS at entry
  // 2 does not, nor does ROAD match ROADS below: a shorter name is no prefix match.
  auto n = name("ROADSIDE1");
  FNDMAP(d.files, 3, n, 2, found, freeSlot);
  EXPECT_EQ(found, 3);
  EXPECT_EQ(freeSlot, 0);
  EXPECT_EQ(at(n, ENTRY_TYPE_WORD), 2);  // the whole entry was copied over the name
  auto r = name("ROAD");
  FNDMAP(d.files, 3, r, 2, found, freeSlot);
  EXPECT_EQ(found, 0);
  // Three maps fill entries 2 to 4, so the free slot is maps + 2 = 5. It is 0 when the name was
  // found.
  EXPECT_EQ(freeSlot, 5);

  Disk empty(catalogOf(0));
  FNDMAP(empty.files, 0, r, 2, found, freeSlot);
  EXPECT_EQ(freeSlot, 2);
}

// Removing entry 2 of 6 moves entries 3 to 6 down by one. Nothing clears the old last slot; the
// lowered last index alone takes it out of the catalog.
TEST(Delmap, ClosesTheGapAndKeepsTheOldLastEntry) {
  Disk d(catalogOf(5));
  Word last = 6, maps = 5, st = 0;
  auto n = name("MAP1");
  DELMAP(d.files, last, maps, n, 2, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(maps, 4);
  const auto b = d.bytes();
  auto nameAt = [&b](int32_t e) { return std::string(b.begin() + dir_entry_pos(e), b.begin() + dir_entry_pos(e) + 4); };
  EXPECT_EQ(nameAt(2), "MAP2");
  EXPECT_EQ(nameAt(5), "MAP5");
  EXPECT_EQ(nameAt(6), "MAP5");  // entry 6 keeps its bytes
  EXPECT_EQ(d.word(1, HEADER_LAST_WORD), 5);

  // MAP5 now stands in entries 5 and 6. The 4 maps reach only to entry 5, so that one is removed
  // and the last index falls to 4.
  auto lastOne = name("MAP5");
  DELMAP(d.files, last, maps, lastOne, 2, st);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(d.word(1, HEADER_LAST_WORD), 4);

  auto none = name("NOPE");
  DELMAP(d.files, last, maps, none, 2, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(d.shown(), "*DELMAP* THIS MAP DOES NOT EXIST");

  // With no maps at all, a missing name is no error: the status goes from 1 to 0.
  Word zero = 0, one = 1;
  DELMAP(d.files, one, zero, none, 2, st);
  EXPECT_EQ(st, 0);
}

// Many removals in one pass leave the file byte for byte as DELENT of each, one after another,
// leaves it (the slots past the new last index included), with one write of each changed record
// and one of the header: catalogs across records, with entries repeated byte for byte, removals
// in any order.
TEST(Delents, LeavesWhatDelentOneAfterAnotherLeaves) {
  std::mt19937 rng(27);
  for (int round = 0; round < 300; ++round) {
    const int maps = 1 + static_cast<int>(rng() % 60);
    std::vector<suite::EntrySettings> e;
    for (int i = 1; i <= maps; ++i) {
      // Repeated neighbours make a shift that leaves some bytes as they were. The max below keeps
      // the first map at MAP1 when i - 1 would be 0.
      const int n = rng() % 7 == 0 ? i - 1 : i;  // now and then the entry before, again
      e.push_back({"MAP" + std::to_string(std::max(n, 1)), {1, 0, 0, static_cast<Word>(std::max(n, 1)), 1}});
    }
    const auto catalog = suite::directoryFile(e);
    std::vector<int32_t> ids;
    for (int32_t k = 2; k <= maps + 1; ++k) ids.push_back(k);
    // Shuffling before the cut gives both a random choice of entries and a random order, with at
    // least one removal and at times all of them.
    std::shuffle(ids.begin(), ids.end(), rng);
    ids.resize(1 + rng() % ids.size());
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(maps) + " maps, " + std::to_string(ids.size()) + " removed");

    test::Env one, all;
    for (test::Env* env : {&one, &all}) {
      env->host.file("P")->bytes = catalog;
      ASSERT_EQ(env->io.open(2, test::directSpec("P", DIR_RECORD_BYTES)), 0);
      env->io.hold(2, size_t{DIR_MAX_RECORDS} * DIR_RECORD_BYTES);  // as TREDIR asks for it
    }
    Word last1 = static_cast<Word>(maps + 1), maps1 = static_cast<Word>(maps), st = 0;
    for (size_t t = 0; t < ids.size(); ++t) {
      int32_t now = ids[t];  // its index once the removals before it are made
      // DELENT wants the index of the moment, while DELENTS takes those of the untouched catalog.
      // For ids 3 then 5, the first removal moves entry 5 to 4; for 5 then 3, nothing changes.
      for (size_t u = 0; u < t; ++u) now -= ids[u] < ids[t] ? 1 : 0;
      Entry buffer{};
      DELENT(one.files, last1, maps1, static_cast<Word>(now), buffer, 2, st);
      ASSERT_EQ(st, 0);
    }
    one.io.syncAll();
    Word last2 = static_cast<Word>(maps + 1), maps2 = static_cast<Word>(maps);
    all.host.writes = 0;
    DELENTS(all.files, last2, maps2, ids, 2, st);
    ASSERT_EQ(st, 0);
    all.io.syncAll();
    EXPECT_EQ(all.host.file("P")->bytes, one.host.file("P")->bytes);
    EXPECT_EQ(last2, last1);
    EXPECT_EQ(maps2, maps1);
    // The count covers DELENTS and its sync alone. With 40 maps the last entry is 41, in record 3,
    // so at most 4 writes. It is an upper bound because records before the first gap do not
    // change.
    const int records = dir_record_of(maps + 1);
    EXPECT_LE(all.host.writes, records + 1);
  }
}

TEST(Directory, ScanAndUpdateCost) {
  test::Env e;
  e.host.file("P")->bytes = catalogOf(40);  // entries 2 to 41: records 1 to 3
  ASSERT_EQ(e.io.open(2, test::directSpec("P", DIR_RECORD_BYTES)), 0);
  // Reset after the open, so that only the directory routine's own transfers count.
  e.host.reads = e.host.writes = 0;
  Word found = 0, freeSlot = 0;
  auto n = name("NOPE");
  FNDMAP(e.files, 40, n, 2, found, freeSlot);
  EXPECT_EQ(e.host.reads, 3);
  EXPECT_EQ(e.host.writes, 0);

  e.host.reads = e.host.writes = 0;
  Word last = 0, maps = 0, st = 0;
  auto m = name("MAP3");  // an update in place, in record 1
  ADDMAP(e.files, last, maps, m, header(1, 0, 0, 5, 5, 0, 0), 2, st);
  EXPECT_EQ(e.host.writes, 0);  // record 1, the header's, waits for the sync point
  e.io.syncAll();
  EXPECT_EQ(e.host.writes, 1);  // one write for the one changed record
  EXPECT_EQ(e.host.reads, 1);   // entries 1 to 4 all lie in record 1
}

// The 1500 bytes end inside entry 47, yet the header claims 200. TREDIR takes that number as it is
// (199 maps), so the search for ZZZZ has to run far past the end of the file and still come back
// with nothing found.
TEST(Directory, ArbitraryBytesNeverCrash) {
  suite::Bytes b(1500);
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 37 + 11);
  dir_set_header_last(b.data(), 200);  // L beyond the records the file holds
  Disk d(b);
  Word first = 0, last = 0, maps = 0, st = 0;
  std::array<Word, 25> fname{};
  TREDIR(d.files, first, last, maps, 2, fname, st);
  EXPECT_EQ(maps, 199);
  Word found = 0, freeSlot = 0;
  auto n = name("ZZZZ");
  FNDMAP(d.files, maps, n, 2, found, freeSlot);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(d.bytes(), b);  // finding writes nothing
}

}  // namespace
}  // namespace cat
