// Damaged catalogs, as they come off old disks (copies cut short, headers hit by bit rot, what a
// power loss leaves): whole sessions on them never write over a map entry that the file held.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "catalog/catmnt.h"
#include "memproject.h"
#include "platform/stream_console.h"
#include "hosts/mem_host.h"

namespace cat::test {
namespace {

struct Ran {
  int code = 0;
  std::string out, err;
  Bytes project, master;
};

Ran session(const Files& f, const std::string& input) {
  std::istringstream in(input);
  std::ostringstream out, err;
  StreamConsole console(in, out, err);
  MemHost host(console);
  for (const auto& [name, bytes] : f.files) host.file(name)->bytes = bytes;
  Ran r;
  r.code = CATMNT(host);
  console.flush();
  r.out = out.str();
  r.err = err.str();
  r.project = host.bytes(kProject);
  r.master = host.bytes("MASTER");
  return r;
}

// Map files M00 to M23 (type 2, items = the number) and NEW.
std::vector<std::pair<std::string, MapSettings>> mapFiles() {
  std::vector<std::pair<std::string, MapSettings>> m;
  char name[8];
  for (int i = 0; i < 24; ++i) {
    std::snprintf(name, sizeof name, "M%02d", i);
    m.emplace_back(name, MapSettings{2, 0, 0, static_cast<int16_t>(i), 3});
  }
  m.emplace_back("NEW", MapSettings{12, 0, 0, 3, 3});
  return m;
}

Bytes cut(Bytes b, size_t n) {
  b.resize(n);
  return b;
}
Bytes withLast(Bytes b, int last) {
  dir_set_header_last(b.data(), static_cast<Word>(last));
  return b;
}
Bytes zeroEntry(Bytes b, int e) {
  std::fill_n(b.begin() + dir_entry_pos(e), DIR_ENTRY_BYTES, 0);
  return b;
}
Bytes repeatEntry(Bytes b, int e) {
  std::copy_n(b.begin() + dir_entry_pos(e - 1), DIR_ENTRY_BYTES, b.begin() + dir_entry_pos(e));
  return b;
}
// A header record of zeros in front of the maps of record 2 (a batch whose record-1 writes
// were all lost).
Bytes zeroFirstRecord(Bytes b) {
  std::fill_n(b.begin(), DIR_RECORD_BYTES, 0);
  return b;
}

Entry entryAt(const Bytes& b, int e) {
  Entry x{};
  std::copy_n(b.begin() + dir_entry_pos(e), DIR_ENTRY_BYTES, x.begin());
  return x;
}
bool named(const Entry& e) { return std::any_of(e.begin(), e.begin() + ENTRY_NAME_BYTES, [](uint8_t c) { return c != 0; }); }
std::string nameOf(const Entry& e) { return std::string(reinterpret_cast<const char*>(e.data()), strnlen(reinterpret_cast<const char*>(e.data()), ENTRY_NAME_BYTES)); }

// The map entries that a session must keep: whole entries of the file that hold a name and that
// the header counts (all of them when the header's count is below 1: no count reaches them).
std::vector<Entry> kept(const Bytes& b) {
  std::vector<Entry> out;
  if (b.size() < DIR_ENTRY_BYTES) return out;
  const int last = dir_header_last(b.data());
  for (int e = 2; dir_entry_pos(e + 1) <= b.size(); ++e) {
    const Entry x = entryAt(b, e);
    if (named(x) && (last < 1 || e <= last)) out.push_back(x);
  }
  return out;
}

bool holds(const Bytes& b, const Entry& x) {
  for (size_t off = DIR_ENTRY_BYTES; off + DIR_ENTRY_BYTES <= b.size(); off += DIR_ENTRY_BYTES)
    if (std::equal(x.begin(), x.end(), b.begin() + static_cast<std::ptrdiff_t>(off))) return true;
  return false;
}

struct Damage {
  const char* what;
  Bytes bytes;
};

std::vector<Damage> damages() {
  const Bytes full = catalogOf(24);  // two records, L = 25
  return {
      {"cut at a record boundary, L past the file", cut(full, DIR_RECORD_BYTES)},
      {"cut inside an entry of record 2", cut(full, 700)},
      {"cut inside record 1 after its maps", cut(catalogOf(8), 300)},
      {"header count below 1 over maps", withLast(catalogOf(8), -3)},
      {"a header of zeros in front of maps in record 2", zeroFirstRecord(full)},
      {"L past the entries the file holds", withLast(catalogOf(15), 40)},
      {"an all-zero entry inside the catalog", zeroEntry(full, 5)},
      {"an entry repeated right after itself", repeatEntry(full, 7)},
      {"the last record cut short, L past it", withLast(cut(full, 800), 30)},
  };
}

// Every session on every damaged catalog keeps each map entry the file held, but the one that a
// DELETE removes or an ADD of its name updates; a catalog that no command changes keeps its bytes.
TEST(DamagedCatalogs, NoSessionWritesOverAMapEntry) {
  for (const Damage& d : damages()) {
    const std::vector<Entry> before = kept(d.bytes);
    ASSERT_FALSE(before.empty()) << d.what;
    const std::string first = nameOf(before.front()), last = nameOf(before.back());
    const struct {
      std::string input, touched;  // the map that the command may change
      bool writes;
    } ops[] = {{"2 NEW\n1\n", "", true},          {"2 " + first + "\n1\n", first, true},
               {"5 " + first + "\n1\n", first, true}, {"5 " + last + "\n1\n", last, true},
               {"3 M01\n1\n", "", false},          {"4\n1\n", "", false}};
    for (const auto& op : ops) {
      const Ran r = session(project(d.bytes, mapFiles()), op.input);
      const std::string where = std::string(d.what) + ", input " + op.input;
      EXPECT_EQ(r.code, 0) << where << r.err;
      if (!op.writes) {
        EXPECT_EQ(r.project, d.bytes) << where;
      }
      EXPECT_GE(r.project.size(), d.bytes.size()) << where;
      for (const Entry& x : before)
        if (nameOf(x) != op.touched) {
          EXPECT_TRUE(holds(r.project, x)) << where << ": lost " << nameOf(x);
        }
    }
  }
}

TEST(DamagedCatalogs, ACatalogCutShortIsReadNotInitialized) {
  // 8 maps in 300 bytes: the header is whole, so the file is read as it is.
  const Bytes forest = cut(catalogOf(8), 300);
  Ran r = session(project(forest, mapFiles()), "4\n1\n");
  EXPECT_EQ(r.out.find("INITIALIZING Project File: PROJ"), std::string::npos);
  EXPECT_NE(r.out.find("    8 MAPS IN PROJECT FILE"), std::string::npos);
  EXPECT_NE(r.out.find("M07"), std::string::npos);
  EXPECT_EQ(r.project, forest);

  // 24 maps cut to 700 bytes: record 2 holds entries 17 to 21 whole and 28 bytes of entry 22.
  // LIST and FIND show what the file holds; ADD writes record 2 back with those bytes kept.
  const Bytes cut700 = cut(catalogOf(24), 700);
  r = session(project(cut700, mapFiles()), "3 M19\n2 NEW\n1\n");
  EXPECT_EQ(r.out.find("MAP NOT FOUND"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("OK!  MAP ADDED"), std::string::npos);
  ASSERT_EQ(r.project.size(), size_t{2 * DIR_RECORD_BYTES});
  EXPECT_TRUE(std::equal(cut700.begin() + DIR_ENTRY_BYTES, cut700.end(), r.project.begin() + DIR_ENTRY_BYTES));
  EXPECT_EQ(dir_header_last(r.project.data()), 26);
  EXPECT_EQ(nameOf(entryAt(r.project, 26)), "NEW");
  EXPECT_TRUE(std::all_of(r.project.begin() + 700, r.project.begin() + dir_entry_pos(26), [](uint8_t c) { return c == 0; }));
}

TEST(DamagedCatalogs, AHeaderCountBelowOneOverMapsRefusesAdd) {
  const Bytes b = withLast(catalogOf(8), -3);
  Ran r = session(project(b, mapFiles()), "2 NEW\n4\n1\n");
  EXPECT_NE(r.out.find("PROJECT FILE HEADER IS DAMAGED - MAP NOT ADDED - USE catsuite repair"), std::string::npos);
  EXPECT_EQ(r.out.find("TYPE IS"), std::string::npos);  // refused before the map file is opened
  EXPECT_EQ(r.project, b);
  // With nothing but empty entries after it, the header counts as an empty directory again.
  const Bytes empty = withLast(Bytes(2 * DIR_RECORD_BYTES, 0), -3);
  r = session(project(empty, mapFiles()), "2 NEW\n1\n");
  EXPECT_NE(r.out.find("OK!  MAP ADDED"), std::string::npos);
  EXPECT_EQ(dir_header_last(r.project.data()), 2);
}

TEST(DamagedCatalogs, PartOfAHeaderStopsTheProjectAndSkipsTheMaster) {
  for (size_t n : {1u, 17u, 31u}) {
    Bytes part(n, 0);
    part[0] = 0x4d;
    // The project file: the message, the announcement, the stop; exit status 1, nothing written.
    Ran r = session(project(part, mapFiles()), "1\n");
    EXPECT_EQ(r.code, 1) << n;
    EXPECT_NE(r.out.find("*TREDIR*  PROJ.DT HOLDS PART OF A HEADER - USE catsuite repair"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Stop - Program terminated."), std::string::npos);
    EXPECT_EQ(r.out.find("INITIALIZING Project File: PROJ"), std::string::npos);
    EXPECT_EQ(r.project, part);
    // MASTER: the same message, and the session goes on with the project.
    r = session(project(catalogOf(2), mapFiles(), Bytes(512, 7), part), "4\n1\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("*TREDIR*  MASTER HOLDS PART OF A HEADER - USE catsuite repair"), std::string::npos);
    EXPECT_NE(r.out.find("    2 MAPS IN PROJECT FILE"), std::string::npos);
    EXPECT_EQ(r.master, part);
  }
  // An empty MASTER is still initialized.
  const Ran r = session(project(catalogOf(2), mapFiles()), "1\n");
  EXPECT_EQ(r.master.size(), size_t{DIR_RECORD_BYTES});
}

}  // namespace
}  // namespace cat::test
